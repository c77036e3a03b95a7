import { useMemo } from 'react';
import { PLACEHOLDER_CELLS, placeholderCells } from './qrPlaceholder';

export function WalletQrPlaceholder({ address }: { address: string }) {
  const cells = useMemo(() => placeholderCells(address), [address]);
  return (
    <svg
      className="vk-hype__qr"
      viewBox={`0 0 ${PLACEHOLDER_CELLS} ${PLACEHOLDER_CELLS}`}
      width={80}
      height={80}
      shapeRendering="crispEdges"
      data-testid="qr-placeholder"
      aria-hidden="true"
    >
      <rect width={PLACEHOLDER_CELLS} height={PLACEHOLDER_CELLS} fill="#040607" />
      {cells.flatMap((row, r) =>
        row.map((dark, c) => (dark ? <rect key={`${r}-${c}`} x={c} y={r} width={1} height={1} fill="var(--vk-accent)" /> : null)),
      )}
    </svg>
  );
}
