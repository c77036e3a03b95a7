// The battery as the web view's battery interface reports it, or else as the system does (the
// desktop window's web view has no battery interface); with neither, it says there is no reading.
import { useEffect, useState } from 'react';
import { backendApi } from '../../bridge/backendApi';
import { isDesktopRuntime } from '../../bridge/callBackend';
import type { BatteryInfo } from '../../bridge/records';
import { Empty, NUMERIC, Shimmer, useStripForm, WidgetBody, type WidgetProps } from '../kit';

export interface BatteryReading {
  level: number; // per cent
  charging: boolean;
  seconds: number | null; // to full while charging, else remaining
}

interface BatteryManagerLike extends EventTarget {
  level: number;
  charging: boolean;
  chargingTime: number;
  dischargingTime: number;
}

/** What the battery shows: a reading, or none because nothing reports one. */
type Shown = BatteryReading | 'unavailable';

export function readBattery(b: BatteryManagerLike): BatteryReading {
  const t = b.charging ? b.chargingTime : b.dischargingTime;
  return { level: Math.round(b.level * 100), charging: b.charging, seconds: Number.isFinite(t) ? t : null };
}

/** The system's reading, or null when it gives none or an unreadable one. */
export function readSystemBattery(info: BatteryInfo | null): BatteryReading | null {
  if (!info || typeof info.percentage !== 'number' || !Number.isFinite(info.percentage)) return null;
  const mins = info.time_remaining_mins;
  return {
    level: Math.round(Math.min(100, Math.max(0, info.percentage))),
    charging: info.charging === true,
    seconds: typeof mins === 'number' && Number.isFinite(mins) ? mins * 60 : null,
  };
}

async function systemReading(): Promise<Shown> {
  if (!isDesktopRuntime()) return 'unavailable';
  try {
    return readSystemBattery(await backendApi.systemBattery()) ?? 'unavailable';
  } catch {
    return 'unavailable';
  }
}

export function batteryTime(seconds: number | null): string {
  if (seconds === null || seconds <= 0) return '--';
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return h >= 1 ? `${h}h ${m}m` : `${m}m`;
}

const EVENTS = ['levelchange', 'chargingchange', 'chargingtimechange', 'dischargingtimechange'];

export default function BatteryStatus({ size }: WidgetProps) {
  const [reading, setReading] = useState<Shown | null>(null);
  const strip = useStripForm();

  useEffect(() => {
    let alive = true;
    let battery: BatteryManagerLike | null = null;
    const update = () => {
      if (alive && battery) setReading(readBattery(battery));
    };
    const get = (navigator as Navigator & { getBattery?: () => Promise<BatteryManagerLike> }).getBattery;
    const fromSystem = () =>
      void systemReading().then((r) => {
        if (alive) setReading(r);
      });
    if (typeof get !== 'function') {
      fromSystem();
    } else {
      Promise.resolve()
        .then(() => get.call(navigator))
        .then((b) => {
          if (!alive) return;
          battery = b;
          update();
          for (const e of EVENTS) b.addEventListener(e, update);
        })
        .catch(fromSystem);
    }
    return () => {
      alive = false;
      if (battery) for (const e of EVENTS) battery.removeEventListener(e, update);
    };
  }, []);

  if (!reading) {
    return (
      <WidgetBody size={size}>
        <Shimmer width={72} height={34} />
        <Shimmer width={56} height={22} />
      </WidgetBody>
    );
  }
  if (reading === 'unavailable') {
    return (
      <WidgetBody size={size}>
        <Empty>
          <span data-battery="unavailable">Battery status unavailable</span>
          {!strip && (
            <>
              <br />
              this system reports no battery reading
            </>
          )}
        </Empty>
      </WidgetBody>
    );
  }
  const colour = reading.level > 50 ? 'var(--vk-accent)' : reading.level > 20 ? 'var(--vk-warn)' : 'var(--vk-bad)';
  if (strip) {
    // The strip's 60 px tile: the level and the state on one line, the time under it.
    return (
      <WidgetBody size={size}>
        <div style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
          <span data-level style={{ ...NUMERIC, fontSize: 18, color: colour }}>{reading.level}%</span>
          <span style={{ fontSize: 11, color: reading.charging ? 'var(--vk-warn)' : 'var(--vk-fg-2)' }}>{reading.charging ? 'Charging' : 'On Battery'}</span>
        </div>
        {reading.seconds !== null && (
          <div data-time style={{ fontSize: 10 }}>
            <span style={{ color: 'var(--vk-fg-4)' }}>{reading.charging ? 'Full in' : 'Remaining'} </span>
            <span style={NUMERIC}>{batteryTime(reading.seconds)}</span>
          </div>
        )}
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <svg width={64} height={32} viewBox="0 0 64 32" aria-hidden="true">
          <rect x={1} y={1} width={58} height={30} rx={5} fill="none" stroke="var(--vk-line-2)" strokeWidth={2} />
          <rect x={60} y={10} width={3} height={12} rx={1} fill="var(--vk-line-2)" />
          <rect x={2} y={4} width={(reading.level / 100) * 56} height={24} rx={3} fill={colour}>
            {reading.charging && <animate attributeName="opacity" values="0.6;1;0.6" dur="1.5s" repeatCount="indefinite" />}
          </rect>
          {reading.charging && <path d="M33 6 L25 18 H31 L28 27 L37 14 H31 Z" fill="var(--vk-bg-0)" />}
        </svg>
        <span data-level style={{ ...NUMERIC, fontSize: 30, color: colour }}>{reading.level}%</span>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 5, fontSize: 11 }}>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: reading.charging ? 'var(--vk-warn)' : 'var(--vk-fg-3)' }} />
        <span style={{ color: reading.charging ? 'var(--vk-warn)' : 'var(--vk-fg-2)' }}>{reading.charging ? 'Charging' : 'On Battery'}</span>
      </div>
      {reading.seconds !== null && (
        <div data-time style={{ fontSize: 11 }}>
          <span style={{ color: 'var(--vk-fg-4)' }}>{reading.charging ? 'Full in' : 'Remaining'} </span>
          <span style={NUMERIC}>{batteryTime(reading.seconds)}</span>
        </div>
      )}
    </WidgetBody>
  );
}
