import { useState, type CSSProperties, type ReactNode } from 'react';

export interface CardProps {
  active?: boolean;
  children?: ReactNode;
  className?: string;
  onClick?: () => void;
  style?: CSSProperties;
}

export function Card({ active, children, className, onClick, style }: CardProps) {
  const [hovered, setHovered] = useState(false);
  const border = active ? 'var(--vk-accent)' : hovered ? 'var(--vk-line-2)' : 'var(--vk-line)';
  return (
    <div
      className={className}
      onClick={onClick}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        padding: 12,
        borderRadius: 'var(--vk-r-2)',
        border: `1px solid ${border}`,
        background: hovered ? 'var(--vk-bg-3)' : 'var(--vk-bg-2)',
        transition: 'border-color 120ms ease, background 120ms ease',
        cursor: onClick ? 'pointer' : undefined,
        ...style,
      }}
    >
      {children}
    </div>
  );
}

export default Card;
