// A social panel with four fixed sample posts; nothing is fetched.
import { bodyPadding, NUMERIC, useStripForm, type WidgetProps } from '../kit';

export interface SamplePost {
  handle: string;
  name: string;
  time: string;
  text: string;
  tags: string[];
  replies: string;
  reposts: string;
  likes: string;
  tone: 'market' | 'ship' | 'ops';
}

export const SAMPLE_POSTS: readonly SamplePost[] = [
  { handle: '@perpdesk', name: 'Perp Desk', time: '4m', text: 'Funding flipped positive on HYPE perps while open interest climbs: longs are paying to stay in.', tags: ['hype', 'funding'], replies: '24', reposts: '61', likes: '312', tone: 'market' },
  { handle: '@vesk', name: 'VESK', time: '1h', text: 'Wallet chats now show delivery and read receipts on every message, end to end through the relay.', tags: ['release', 'relay'], replies: '9', reposts: '33', likes: '140', tone: 'ship' },
  { handle: '@relayops', name: 'Relay Ops', time: '2h', text: 'Scheduled maintenance on one relay region tonight; sockets reconnect on their own and queued messages go out after.', tags: ['status'], replies: '3', reposts: '12', likes: '58', tone: 'ops' },
  { handle: '@nodewatch', name: 'Node Watch', time: '5h', text: 'Block times back to normal after a short stall; explorers are catching up on the backlog.', tags: ['chain', 'ops'], replies: '7', reposts: '18', likes: '95', tone: 'ops' },
];

const TONE_COLOUR = { market: 'var(--vk-accent)', ship: 'var(--vk-accent-2)', ops: 'var(--vk-warn)' } as const;
const SHOWN = { small: 1, medium: 3, large: 4 } as const;
const SIM_BADGE = <span style={{ ...NUMERIC, padding: '1px 6px', borderRadius: 999, border: '1px solid var(--vk-warn)', color: 'var(--vk-warn)', fontSize: 9 }}>SIM</span>;

export default function XFeed({ size }: WidgetProps) {
  // The strip's 60 px tile: the first post's name, sample badge and one line of its text.
  const strip = useStripForm();
  const small = size === 'small' || strip;
  const posts = SAMPLE_POSTS.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 3);
  return (
    <div data-widget="x-feed" style={{ padding: strip ? 6 : bodyPadding(size), display: 'flex', flexDirection: 'column', gap: 8 }}>
      {!strip && (
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <span style={{ padding: '1px 6px', borderRadius: 6, background: 'var(--vk-fg-1)', color: 'var(--vk-bg-0)', fontWeight: 700, fontSize: 11 }}>X</span>
        <span style={{ display: 'flex', flexDirection: 'column', flex: 1 }}>
          <span style={{ fontSize: 12, fontWeight: 600 }}>X Feed</span>
          <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>seeded social tape</span>
        </span>
        {SIM_BADGE}
      </div>
      )}
      {!small && (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
          {[
            ['watching', '12 lists', 'var(--vk-fg-1)'],
            ['velocity', '+18%', 'var(--vk-fg-1)'],
            ['sentiment', 'bullish', 'var(--vk-accent)'],
          ].map(([label, value, colour]) => (
            <div key={label} style={{ padding: '4px 6px', border: '1px solid var(--vk-line)', borderRadius: 8 }}>
              <div style={{ fontSize: 9, color: 'var(--vk-fg-3)' }}>{label}</div>
              <div style={{ ...NUMERIC, fontSize: 12, color: colour }}>{value}</div>
            </div>
          ))}
        </div>
      )}
      {posts.map((p) => (
        <article key={p.handle} data-testid="x-post" style={{ display: 'flex', gap: 8 }}>
          <span
            aria-hidden="true"
            style={{ width: strip ? 20 : 28, height: strip ? 20 : 28, borderRadius: '50%', flexShrink: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', fontWeight: 700, fontSize: 12, color: 'var(--vk-bg-0)', background: TONE_COLOUR[p.tone] }}
          >
            {p.name.charAt(0)}
          </span>
          <div style={{ minWidth: 0, flex: 1, display: 'flex', flexDirection: 'column', gap: 2 }}>
            <div style={{ fontSize: 11, display: 'flex', alignItems: 'center', gap: 4, whiteSpace: 'nowrap' }}>
              <strong>{p.name}</strong>{' '}
              <span style={{ color: 'var(--vk-fg-3)', minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis' }}>
                {p.handle} · {p.time}
              </span>
              {strip && <span style={{ marginLeft: 'auto' }}>{SIM_BADGE}</span>}
            </div>
            <p style={{ margin: 0, fontSize: 11, color: 'var(--vk-fg-2)', display: '-webkit-box', WebkitBoxOrient: 'vertical', WebkitLineClamp: strip ? 1 : small ? 2 : 3, overflow: 'hidden' }}>
              {p.text}
            </p>
            {!small && <div style={{ fontSize: 10, color: 'var(--vk-accent-2)' }}>{p.tags.map((t) => `#${t}`).join(' ')}</div>}
            {!strip && (
            <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)', display: 'flex', gap: 10 }}>
              <span>{p.replies} rep</span>
              <span>{p.reposts} rt</span>
              <span>{p.likes} like</span>
            </div>
            )}
          </div>
        </article>
      ))}
    </div>
  );
}
