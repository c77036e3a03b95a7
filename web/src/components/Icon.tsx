import { ICON_DRAWINGS, type IconName } from './iconDrawings';

export type { IconName };

export interface IconProps {
  name: IconName | (string & {});
  size?: number;
  color?: string;
  className?: string;
}

export function isIconName(name: string): name is IconName {
  return Object.prototype.hasOwnProperty.call(ICON_DRAWINGS, name);
}

export function Icon({ name, size = 24, color = 'currentColor', className }: IconProps) {
  if (!isIconName(name)) return null;
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color}
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      aria-hidden="true"
      data-icon={name}
      // The drawings are our own constant table, never outside text.
      dangerouslySetInnerHTML={{ __html: ICON_DRAWINGS[name] }}
    />
  );
}
