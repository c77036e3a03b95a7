// The delivery state of an own message, as an icon; the status itself stays in `data-status`.

const CLOCK = (
  <>
    <circle cx="12" cy="12" r="9" />
    <polyline points="12 7 12 12 15 14" />
  </>
);
const FAILED = (
  <>
    <circle cx="12" cy="12" r="9" />
    <line x1="12" y1="7.5" x2="12" y2="13" />
    <line x1="12" y1="16.5" x2="12.01" y2="16.5" />
  </>
);
const TICK = <polyline points="4 12.5 9 17.5 20 6.5" />;
const DOUBLE_TICK = (
  <>
    <polyline points="1.5 12.5 6.5 17.5 17 7" />
    <polyline points="8.5 16 10 17.5 22.5 7" />
  </>
);

const LABELS: Record<string, string> = {
  local: 'Stored on this device',
  pending: 'Waiting to send',
  failed: 'Failed to send',
  sent: 'Sent',
  read: 'Read',
  delivered: 'Delivered',
};

export function DeliveryIcon({ status }: { status: string | undefined }) {
  const s = status || 'sent';
  let drawing = DOUBLE_TICK;
  let color = 'var(--vk-fg-3)';
  if (s === 'local' || s === 'pending') drawing = CLOCK;
  else if (s === 'failed') {
    drawing = FAILED;
    color = 'var(--vk-bad)';
  } else if (s === 'sent') drawing = TICK;
  else if (s === 'read') color = 'var(--vk-accent)';
  return (
    <svg
      className="vesk-delivery-icon"
      data-status={s}
      role="img"
      aria-label={LABELS[s] ?? 'Delivered'}
      width={13}
      height={13}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color}
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      {drawing}
    </svg>
  );
}
