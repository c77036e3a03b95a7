import { createElement, type ReactNode } from 'react';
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

// The drawings as elements, built once per icon: a long list draws many icons a frame, and
// markup given as HTML is parsed again on every mount.
const SHAPE_RE = /<(\w+)((?:\s+[\w-]+="[^"]*")*)\s*\/?>(?:<\/\1>)?/g;
const ATTRIBUTE_RE = /([\w-]+)="([^"]*)"/g;
const shapes = new Map<IconName, ReactNode[]>();

function shapesOf(name: IconName): ReactNode[] {
  let out = shapes.get(name);
  if (!out) {
    out = [...ICON_DRAWINGS[name].matchAll(SHAPE_RE)].map(([, tag, attributes], i) =>
      createElement(tag, { key: i, ...Object.fromEntries([...attributes.matchAll(ATTRIBUTE_RE)].map(([, k, v]) => [k, v])) }),
    );
    shapes.set(name, out);
  }
  return out;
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
    >
      {shapesOf(name)}
    </svg>
  );
}
