export interface SkeletonCardProps {
  className?: string;
}

const BAR_WIDTHS = ['100%', '75%', '50%'];

export function SkeletonCard({ className }: SkeletonCardProps) {
  return (
    <div className={className ? `vesk-skeleton-card ${className}` : 'vesk-skeleton-card'}>
      {BAR_WIDTHS.map((width) => (
        <div key={width} className="vesk-shimmer vesk-skeleton-bar" style={{ width }} />
      ))}
    </div>
  );
}

export default SkeletonCard;
