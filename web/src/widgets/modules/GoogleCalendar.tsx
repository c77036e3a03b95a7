// Upcoming events of any iCalendar feed, read through the CORS proxy first, then directly, by
// a parser of our own.
import { ConnectedView, errorText, fetchFirstOf, NUMERIC, serviceUrl, SetupButtons, SetupField, SetupView, usePastedSetting, usePoll, type WidgetProps } from '../kit';
import { groupOf, parseIcal, upcoming, type CalendarEvent, type EventGroup } from '../logic/ical';
import { CALENDAR_EXAMPLE } from '../logic/sites';

export const CALENDAR_REFRESH_MS = 900_000;
export const CALENDAR_URL_KEY = 'vesk-widget-google-calendar-url';
const SHOWN = { small: 4, medium: 8, large: 14 } as const;
const GROUPS: { name: EventGroup; colour: string }[] = [
  { name: 'Today', colour: 'var(--vk-accent)' },
  { name: 'Tomorrow', colour: 'var(--vk-accent-2)' },
  { name: 'This Week', colour: 'var(--vk-warn)' },
  { name: 'Later', colour: 'var(--vk-fg-3)' },
];

/** The first route whose body is a calendar, all within one request limit; else the last route's failure. */
export function fetchCalendar(address: string): Promise<string> {
  const routes = [serviceUrl('corsProxy', `/raw?url=${encodeURIComponent(address)}`), address];
  return fetchFirstOf(routes, async (res) => {
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    const body = await res.text();
    if (!body.includes('BEGIN:VCALENDAR')) throw new Error('Not a valid iCal feed');
    return body;
  }).catch((e: unknown) => {
    throw new Error(errorText(e) || 'Fetch failed');
  });
}

const startText = (e: CalendarEvent) => {
  if (e.allDay) return 'All day';
  const d = new Date(e.start);
  return `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}`;
};

export default function GoogleCalendar({ size }: WidgetProps) {
  const pasted = usePastedSetting(CALENDAR_URL_KEY);
  const { value: address, setup, setSetup, draft, setDraft, connect } = pasted;
  const data = usePoll(async () => parseIcal(await fetchCalendar(address)), CALENDAR_REFRESH_MS, { enabled: address !== '', key: address });

  if (!address || setup) {
    return (
      <SetupView
        title="Add Calendar"
        steps={['1. Open Google Calendar → Settings', '2. Select calendar → Integrate calendar', '3. Copy "Secret address in iCal format"', 'Any public .ics URL works (iCloud, Outlook, etc).']}
      >
        <SetupField value={draft} onChange={setDraft} placeholder={CALENDAR_EXAMPLE} secret onEnter={connect} />
        <SetupButtons onConnect={connect} onCancel={address ? () => setSetup(false) : undefined} />
      </SetupView>
    );
  }
  const now = Date.now();
  const events = upcoming(data.data ?? [], now);
  const shown = events.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 8);
  return (
    <ConnectedView
      title="Calendar"
      badge={`${events.length} upcoming`}
      error={data.busy ? null : data.error}
      loading={data.busy}
      empty={events.length === 0}
      emptyText="nothing scheduled"
      shimmerRows={4}
      onRefresh={data.refresh}
      onDisconnect={() => {
        pasted.disconnect();
        data.reset();
      }}
      onSettings={() => setSetup(true)}
    >
      {GROUPS.map((g) => {
        const inGroup = shown.filter((e) => groupOf(e.start, now) === g.name);
        if (inGroup.length === 0) return null;
        return (
          <section key={g.name} data-testid="calendar-group" style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
            <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 10, color: g.colour }}>
              <span aria-hidden="true" style={{ width: 6, height: 6, borderRadius: '50%', background: g.colour }} />
              <span style={{ flex: 1 }}>{g.name}</span>
              <span style={NUMERIC}>{inGroup.length}</span>
            </div>
            {inGroup.map((e) => (
              <div key={e.id} data-testid="calendar-event" style={{ paddingLeft: 8, borderLeft: `2px solid ${g.colour}` }}>
                <div style={{ fontSize: 11 }}>{e.title}</div>
                <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
                  {startText(e)}
                  {e.location && ` · ${e.location}`}
                </div>
              </div>
            ))}
          </section>
        );
      })}
    </ConnectedView>
  );
}
