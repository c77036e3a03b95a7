/** A loading block with the shared shimmer. */
export function Shimmer({ height, width = '100%', radius = 6 }: { height: number; width?: number | string; radius?: number }) {
  return <div className="vesk-shimmer" data-shimmer="" style={{ height, width, borderRadius: radius }} />;
}

/** Inner padding of a widget body: 10 px at small size, 11 px otherwise. */
export const bodyPadding = (size: string) => (size === 'small' ? 10 : 11);

/** Style of numbers: monospace with tabular figures. */
export const NUMERIC = { fontFamily: 'var(--vk-font-mono)', fontVariantNumeric: 'tabular-nums' } as const;
