// Current weather and a three-day forecast for one fixed place.
import { asRecord, bodyPadding, fetchServiceJson, firstOf, Icon, NUMERIC, Shimmer, toNumber, usePoll, useStripForm, WidgetBody, type IconName, type WidgetProps } from '../kit';

export const WEATHER_REFRESH_MS = 1_800_000;
export const PLACE = { label: 'New York', latitude: 40.71, longitude: -74.01 } as const;

// The app's own drawings, not emoji: a desktop without a colour-emoji font draws those as boxes.
const ICONS: [number[], IconName][] = [
  [[0, 1], 'sun'],
  [[2, 3, 45, 48], 'cloud'],
  [[51, 53, 55, 61, 63, 65, 80, 81, 82], 'cloud-rain'],
  [[71, 73, 75, 85, 86], 'cloud-snow'],
  [[95, 96, 99], 'cloud-lightning'],
];

export function weatherIcon(code: number): IconName {
  return ICONS.find(([codes]) => codes.includes(code))?.[1] ?? 'thermometer';
}

export interface Weather {
  temperature: number;
  code: number;
  humidity: number;
  wind: number;
  days: { day: string; code: number; max: number; min: number }[];
}

export const FORECAST_DAYS = 3;

export function readForecast(reply: unknown): Weather {
  const body = asRecord(reply);
  const current = asRecord(body.current);
  const daily = asRecord(body.daily);
  const list = (v: unknown) => (Array.isArray(v) ? v : []);
  const times = firstOf(daily.time, FORECAST_DAYS);
  const days = times.map((t, i) => ({
    day: new Date(`${String(t)}T12:00:00`).toLocaleDateString('en-US', { weekday: 'short' }),
    code: toNumber(list(daily.weather_code)[i]),
    max: Math.round(toNumber(list(daily.temperature_2m_max)[i])),
    min: Math.round(toNumber(list(daily.temperature_2m_min)[i])),
  })).filter((d) => Number.isFinite(d.max) && Number.isFinite(d.min)); // a day without figures is left out
  // The figures the view draws must be there: an answer without them fails (never "NaN°").
  for (const v of [current.temperature_2m, current.weather_code, current.relative_humidity_2m, current.wind_speed_10m]) {
    if (!Number.isFinite(toNumber(v))) throw new Error('no current weather in the answer');
  }
  return {
    temperature: Math.round(toNumber(current.temperature_2m)),
    code: toNumber(current.weather_code),
    humidity: toNumber(current.relative_humidity_2m),
    wind: Math.round(toNumber(current.wind_speed_10m)),
    days,
  };
}

const QUERY =
  `/v1/forecast?latitude=${PLACE.latitude}&longitude=${PLACE.longitude}` +
  '&current=temperature_2m,weather_code,wind_speed_10m,relative_humidity_2m' +
  `&daily=weather_code,temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=${FORECAST_DAYS}`;

// The strip's 60 px tile: now and here on one row, or the failure and its retry.
function StripWeather({ size, weather: w, failed, retry }: { size: WidgetProps['size']; weather: Weather | null | undefined; failed: boolean; retry: () => void }) {
  if (failed) {
    return (
      <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 8 }}>
        <span style={{ flex: 1, fontSize: 12, color: 'var(--vk-fg-3)' }}>no signal</span>
        <button type="button" onClick={retry} style={{ minHeight: 24, padding: '0 10px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'none', color: 'var(--vk-accent)', fontSize: 11, cursor: 'pointer' }}>
          retry
        </button>
      </WidgetBody>
    );
  }
  if (!w) return <WidgetBody size={size}><Shimmer height={44} /></WidgetBody>;
  return (
    <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 8 }}>
      <span data-widget="weather-brief" aria-hidden="true" style={{ display: 'flex', color: 'var(--vk-fg-2)' }}>
        <Icon name={weatherIcon(w.code)} size={26} />
      </span>
      <span style={{ display: 'flex', flexDirection: 'column', minWidth: 0 }}>
        <span style={{ ...NUMERIC, fontSize: 18, fontWeight: 700, lineHeight: 1.1 }} data-testid="weather-temperature">
          {w.temperature}°
        </span>
        <span style={{ fontSize: 10, letterSpacing: '0.08em', color: 'var(--vk-fg-3)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{PLACE.label.toUpperCase()}</span>
      </span>
      <span style={{ ...NUMERIC, marginLeft: 'auto', fontSize: 10, color: 'var(--vk-fg-3)', textAlign: 'right' }}>
        <span style={{ display: 'block' }}>HUM {w.humidity}%</span>
        <span style={{ display: 'block' }}>WND {w.wind}km/h</span>
      </span>
    </WidgetBody>
  );
}

export default function WeatherBrief({ size }: WidgetProps) {
  const poll = usePoll(async () => readForecast(await fetchServiceJson('weather', QUERY)), WEATHER_REFRESH_MS);
  const pad = bodyPadding(size);
  const strip = useStripForm();
  if (strip) return <StripWeather size={size} weather={poll.data} failed={!!poll.error} retry={poll.refresh} />;
  if (poll.error) {
    return (
      <div style={{ padding: pad, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 6 }}>
        <span style={{ fontSize: 12, color: 'var(--vk-fg-3)' }}>no signal</span>
        <button
          type="button"
          onClick={poll.refresh}
          style={{ padding: '3px 10px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'none', color: 'var(--vk-accent)', fontSize: 11, cursor: 'pointer' }}
        >
          retry
        </button>
      </div>
    );
  }
  const w = poll.data;
  if (!w) {
    return (
      <div style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
        <Shimmer height={44} />
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
          {[0, 1, 2].map((i) => (
            <Shimmer key={i} height={48} />
          ))}
        </div>
      </div>
    );
  }
  return (
    <div data-widget="weather-brief" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <span aria-hidden="true" style={{ display: 'flex', color: 'var(--vk-fg-2)' }}>
          <Icon name={weatherIcon(w.code)} size={30} />
        </span>
        <div style={{ display: 'flex', flexDirection: 'column' }}>
          <span style={{ ...NUMERIC, fontSize: 22, fontWeight: 700 }} data-testid="weather-temperature">
            {w.temperature}°
          </span>
          <span style={{ fontSize: 10, letterSpacing: '0.08em', color: 'var(--vk-fg-3)' }}>{PLACE.label.toUpperCase()}</span>
        </div>
        <div style={{ ...NUMERIC, marginLeft: 'auto', fontSize: 10, color: 'var(--vk-fg-3)', textAlign: 'right' }}>
          <div>HUM {w.humidity}%</div>
          <div>WND {w.wind}km/h</div>
        </div>
      </div>
      {size !== 'small' && (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
          {w.days.map((d, i) => (
            <div key={i} data-testid="weather-day" style={{ padding: 6, border: '1px solid var(--vk-line)', borderRadius: 8, textAlign: 'center', fontSize: 11 }}>
              <div style={{ color: 'var(--vk-fg-3)' }}>{d.day}</div>
              <div aria-hidden="true" style={{ display: 'flex', justifyContent: 'center', color: 'var(--vk-fg-2)' }}>
                <Icon name={weatherIcon(d.code)} size={16} />
              </div>
              <div style={NUMERIC}>
                {d.max}° <span style={{ color: 'var(--vk-fg-3)' }}>{d.min}°</span>
              </div>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
