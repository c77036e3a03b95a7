// A fixed 8 x 8 pattern in the shape of a code; it encodes nothing.
const PATTERN = ['11101011', '10100110', '11101101', '00010010', '10110111', '01001001', '11011010', '10110111'];

export function DecorativeQr() {
  return (
    <div
      aria-hidden="true"
      data-testid="decorative-qr"
      style={{ display: 'grid', gridTemplateColumns: 'repeat(8, 12px)', gap: 3, padding: 12, background: 'var(--vk-bg-1)', borderRadius: 'var(--vk-r-2)', width: 'max-content' }}
    >
      {PATTERN.join('').split('').map((cell, i) => (
        <span key={i} style={{ width: 12, height: 12, borderRadius: 2, background: cell === '1' ? 'var(--vk-accent)' : 'transparent' }} />
      ))}
    </div>
  );
}
