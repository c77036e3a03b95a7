export interface SkeletonCardProps {
  className?: string;
}

const BAR_WIDTHS = ['100%', '75%', '50%'];

export function SkeletonCard({ className }: SkeletonCardProps) {
  return (
    <div
      className={className}
      style={{
        background: 'var(--vk-bg-2)',
        border: '1px solid var(--vk-line)',
        borderRadius: 14,
        padding: 14,
        minHeight: 100,
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
      }}
    >
      {BAR_WIDTHS.map((width) => (
        <div key={width} className="vesk-shimmer" style={{ height: 10, borderRadius: 4, width }} />
      ))}
    </div>
  );
}

export default SkeletonCard;
