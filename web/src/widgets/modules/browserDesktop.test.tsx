import 'fake-indexeddb/auto';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch } from '../../test/fakeFetch';
import CpuMonitor, { cpuColour, cpuLabel } from './CpuMonitor';
import { loadFromReads } from '../logic/cpuSample';
import MemoryDisk, { memoryRow, sizeText } from './MemoryDisk';
import NetworkSpeed, { nextRate, pageCounters, rateText, systemCounters } from './NetworkSpeed';
import BatteryStatus, { batteryTime } from './BatteryStatus';
import ScreenshotTool, { STORED_BYTES, capturesToStore } from './ScreenshotTool';
import ClipboardHistory, { clipType } from './ClipboardHistory';
import ClipboardFormatter from './ClipboardFormatter';
import { applyTransform } from '../logic/transforms';
import FileDrop, { fileIcon, fileSize } from './FileDrop';
import VoiceMemos, { microphoneFailure } from './VoiceMemos';
import { putRecording } from '../logic/memoStore';

function defineOn(target: object, name: string, value: unknown) {
  Object.defineProperty(target, name, { value, configurable: true, writable: true });
}
const stubs: [object, string, PropertyDescriptor | undefined][] = [];
function stub(target: object, name: string, value: unknown) {
  stubs.push([target, name, Object.getOwnPropertyDescriptor(target, name)]);
  defineOn(target, name, value);
}
afterEach(() => {
  while (stubs.length) {
    const [t, n, d] = stubs.pop()!;
    if (d) Object.defineProperty(t, n, d);
    else delete (t as Record<string, unknown>)[n];
  }
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('CpuMonitor', () => {
  it.each([
    [0, 0.5, 98],
    [150_000, 0.5, 2],
    [75_000, 0.5, 50],
    [75_000, 0, 45],
    [75_000, 0.999, 55],
    [300_000, 0.9, 4],
  ])('%i reads with noise %f show %i', (reads, noise, load) => {
    expect(loadFromReads(reads, () => noise)).toBe(load);
  });

  it('colours and labels the load, and shows a sample of the page', async () => {
    expect([cpuColour(49), cpuColour(50), cpuColour(80)]).toEqual(['var(--vk-accent)', 'var(--vk-warn)', 'var(--vk-bad)']);
    expect([cpuLabel(10), cpuLabel(79), cpuLabel(95)]).toEqual(['normal', 'elevated', 'high load']);
    render(<CpuMonitor id="cpu-monitor" size="medium" />);
    expect(await screen.findByText('1 samples')).toBeInTheDocument();
    expect(document.querySelector('[data-cpu-value]')!.textContent).toMatch(/^\d+%$/);
  });
});

describe('MemoryDisk', () => {
  it('reads heap figures or estimates; sizes in GB and TB', () => {
    const GB = 1024 ** 3;
    expect(memoryRow({ usedJSHeapSize: 0.05 * GB, jsHeapSizeLimit: 4 * GB })).toEqual({ name: 'RAM', used: 5, total: 400, pct: 1, mark: 'estimate' });
    expect(memoryRow({ usedJSHeapSize: 0.01 * GB, jsHeapSizeLimit: 0.1 * GB })?.total).toBe(16);
    expect(memoryRow(undefined)).toBeNull();
    expect([sizeText(234), sizeText(1000), sizeText(2345.6)]).toEqual(['234.0 GB', '1.0 TB', '2.3 TB']);
  });

  it('keeps the browser-storage row across refreshes, and shows no disk it cannot read', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    stub(navigator, 'storage', { estimate: vi.fn().mockResolvedValue({ quota: 2 * 1024 ** 3, usage: 1024 ** 3 / 2 }) });
    render(<MemoryDisk id="memory-disk" size="medium" />);
    expect(await screen.findByText('Browser Storage')).toBeInTheDocument();
    expect(screen.queryByText('Macintosh HD')).toBeNull();
    expect(screen.getByText('0.5 GB / 2.0 GB')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(screen.getByText('Browser Storage')).toBeInTheDocument();
    expect(navigator.storage.estimate).toHaveBeenCalledTimes(1);
  });
});

describe('NetworkSpeed', () => {
  it('rates from two counter readings: the page’s downloads alone, or both directions of the interfaces', () => {
    const first = nextRate(pageCounters([{ transferSize: 1000 }]), 1000, null);
    expect(first.rate).toBeNull();
    const second = nextRate(pageCounters([{ transferSize: 1000 }, { transferSize: 2048 * 2 + 1024 }]), 3000, first.reading);
    expect(second.rate).toEqual({ down: (2048 * 2 + 1024) / 1024 / 2, up: null });
    expect(nextRate(pageCounters([]), 5000, second.reading).rate).toEqual({ down: 0, up: null });
    const system = (rx: number, tx: number) => systemCounters({ interfaces: [{ name: 'lo', received: 5e9, transmitted: 5e9 }, { name: 'wlan0', received: rx, transmitted: tx }] });
    const before = nextRate(system(0, 0), 0, null);
    expect(nextRate(system(4096, 2048), 2000, before.reading).rate).toEqual({ down: 2, up: 1 });
    expect([rateText(1023.4), rateText(1024), rateText(5000)]).toEqual(['1023 KB/s', '1.0 MB/s', '4.9 MB/s']);
  });

  it('asks for the public address once', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = installFakeFetch({ publicIp: () => ({ body: { ip: '203.0.113.7' } }) });
    render(<NetworkSpeed id="network-speed" size="medium" />);
    expect(await screen.findByText('203.0.113.7')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(6000));
    expect(fake.callsTo('publicIp')).toEqual([expect.objectContaining({ path: '/?format=json' })]);
    expect(document.querySelector('[data-connection]')).toHaveTextContent('UNKNOWN');
  });
});

describe('BatteryStatus', () => {
  it.each([
    [14400, '4h 0m'],
    [3600 + 125, '1h 2m'],
    [3599, '59m'],
    [0, '--'],
    [-20, '--'],
    [null, '--'],
  ])('%s seconds read %s', (s, text) => {
    expect(batteryTime(s)).toBe(text);
  });

  it('says there is no reading without the interface, and follows the battery\'s events with it', async () => {
    const none = render(<BatteryStatus id="battery-status" size="small" />);
    expect(await screen.findByText('Battery status unavailable')).toBeInTheDocument();
    none.unmount();

    const battery = Object.assign(new EventTarget(), { level: 0.456, charging: true, chargingTime: 1800, dischargingTime: Infinity });
    stub(navigator, 'getBattery', () => Promise.resolve(battery));
    render(<BatteryStatus id="battery-status" size="small" />);
    expect(await screen.findByText('46%')).toBeInTheDocument();
    expect(screen.getByText('Charging')).toBeInTheDocument();
    expect(screen.getByText('Full in')).toBeInTheDocument();
    Object.assign(battery, { level: 0.15, charging: false });
    act(() => {
      battery.dispatchEvent(new Event('chargingchange'));
    });
    expect(screen.getByText('15%')).toBeInTheDocument();
    expect(screen.getByText('On Battery')).toBeInTheDocument();
    expect(document.querySelector('[data-time]')).toBeNull();
  });
});

describe('ScreenshotTool', () => {
  let frame = 0;
  let dataSize = 100;
  beforeEach(() => {
    frame = 0;
    dataSize = 100;
    const track = { stop: vi.fn(), getSettings: () => ({ width: 1280, height: 800 }) };
    const stream = { getTracks: () => [track], getVideoTracks: () => [track] };
    stub(navigator, 'mediaDevices', { getDisplayMedia: vi.fn().mockResolvedValue(stream) });
    stub(HTMLMediaElement.prototype, 'play', () => Promise.resolve());
    stub(HTMLCanvasElement.prototype, 'getContext', () => ({ drawImage: vi.fn() }));
    stub(HTMLCanvasElement.prototype, 'toDataURL', () => `data:image/png;base64,${String(frame++).padStart(dataSize, 'A')}`);
  });

  const capture = async () => {
    fireEvent.click(screen.getByTitle('Capture screen'));
    await waitFor(() => expect(screen.getByTitle('Capture screen')).not.toBeDisabled());
  };

  it('keeps ten captures, newest first, and reads 10/10', async () => {
    render(<ScreenshotTool id="screenshot-tool" size="medium" />);
    expect(screen.getByText('no captures yet')).toBeInTheDocument();
    for (let i = 0; i < 11; i += 1) await capture();
    expect(document.querySelector('[data-count]')).toHaveTextContent('10/10');
    const stored = JSON.parse(localStorage.getItem('vesk-widget-screenshots-screenshot-tool')!);
    expect(stored).toHaveLength(10);
    expect(stored[0].dataUrl).toMatch(/10$/);
    expect(stored[9].dataUrl).toMatch(/A1$/);
    expect(stored[0].id).toBe(`shot-${stored[0].timestamp}`);
  });

  it('writes only the newest captures that fit in 1 MiB, and shows them all while mounted', async () => {
    dataSize = 400 * 1024;
    const view = render(<ScreenshotTool id="screenshot-tool" size="medium" />);
    for (let i = 0; i < 4; i += 1) await capture();
    expect(document.querySelector('[data-count]')).toHaveTextContent('4/10');
    const raw = localStorage.getItem('vesk-widget-screenshots-screenshot-tool')!;
    expect(raw.length).toBeLessThanOrEqual(STORED_BYTES);
    expect(JSON.parse(raw).map((c: { dataUrl: string }) => c.dataUrl.slice(-1))).toEqual(['3', '2']);
    view.unmount();
    render(<ScreenshotTool id="screenshot-tool" size="medium" />);
    expect(document.querySelector('[data-count]')).toHaveTextContent('2/10');
    expect(capturesToStore([{ id: 'a', dataUrl: 'x'.repeat(STORED_BYTES), timestamp: 1 }])).toEqual([]);
  });

  it('shows a failed capture inside itself', async () => {
    stub(HTMLCanvasElement.prototype, 'getContext', () => null);
    render(<ScreenshotTool id="screenshot-tool" size="medium" />);
    await capture();
    expect(screen.getByRole('alert')).toHaveTextContent('Canvas context unavailable');
    (navigator.mediaDevices.getDisplayMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new DOMException('', 'NotAllowedError'));
    await capture();
    expect(screen.getByRole('alert')).toHaveTextContent('Capture failed');
  });
});

describe('ClipboardHistory', () => {
  it.each([
    ['https://example.com/a?b=c', 'url'],
    ['  http://x.io  ', 'url'],
    ['https://example.com/a b', 'text'],
    ['if (x) {\n  y();\n}', 'code'],
    ['{"a": 1}', 'text'],
    ['two\nlines', 'text'],
  ])('%j is a %s item', (text, type) => {
    expect(clipType(text)).toBe(type);
  });

  it('adds each new text once, even after other copies, and never a blank', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const reads = ['alpha', 'alpha', 'beta', '  ', 'alpha', 'gamma'];
    let i = 0;
    stub(navigator, 'clipboard', { readText: vi.fn(() => Promise.resolve(reads[Math.min(i++, reads.length - 1)])), writeText: vi.fn().mockResolvedValue(undefined) });
    render(<ClipboardHistory id="clipboard-history" size="large" />);
    for (let n = 0; n < 6; n += 1) await act(async () => vi.advanceTimersByTimeAsync(2000));
    const texts = [...document.querySelectorAll('[data-clip]')].map((r) => r.lastElementChild!.textContent);
    expect(texts).toEqual(['gamma', 'beta', 'alpha']);
    fireEvent.click(screen.getAllByTitle('Pin')[2]);
    expect(document.querySelector('[data-clip]')!.lastElementChild).toHaveTextContent('alpha');
    fireEvent.change(screen.getByPlaceholderText('search...'), { target: { value: 'BET' } });
    expect(document.querySelectorAll('[data-clip]')).toHaveLength(1);
  });
});

describe('ClipboardFormatter', () => {
  const cases: [string, string, string][] = [
    ['upper', 'héllo wörld', 'HÉLLO WÖRLD'],
    ['lower', 'MiXeD', 'mixed'],
    ['title', 'hello WORLD foo-bar', 'Hello World Foo-bar'],
    ['json-pretty', '{"a":[1,2]}', '{\n  "a": [\n    1,\n    2\n  ]\n}'],
    ['json-minify', '{ "a" : [ 1, 2 ] }', '{"a":[1,2]}'],
    ['url-encode', 'a b&c/é', 'a%20b%26c%2F%C3%A9'],
    ['url-decode', 'a%20b%26c%2F%C3%A9', 'a b&c/é'],
    ['base64-encode', 'héllo ✓', 'aMOpbGxvIOKckw=='],
    ['base64-decode', 'aMOpbGxvIOKckw==', 'héllo ✓'],
    ['strip-html', '<p>Hi <b>there</b></p>', 'Hi there'],
  ];
  it.each(cases)('%s of %j is %j', (id, input, output) => {
    expect(applyTransform(id, input)).toBe(output);
  });

  it('shows failures as "Error: " and the message', () => {
    let parserMessage = '';
    try {
      JSON.parse('{');
    } catch (e) {
      parserMessage = (e as Error).message;
    }
    expect(applyTransform('json-pretty', '{')).toBe(`Error: ${parserMessage}`);
    expect(applyTransform('base64-decode', '@@not base64@@')).toMatch(/^Error: .+/);
    expect(applyTransform('url-decode', '%E0%A4%A')).toMatch(/^Error: .+/);
  });

  it('reads the clipboard, and says so when it is refused', async () => {
    stub(navigator, 'clipboard', { readText: vi.fn().mockRejectedValueOnce(new Error('no')).mockResolvedValue('shout'), writeText: vi.fn().mockRejectedValue(new Error('no')) });
    render(<ClipboardFormatter id="clipboard-formatter" size="medium" />);
    expect(screen.getByText('UPPER')).toBeDisabled();
    fireEvent.click(screen.getByTitle('Read from clipboard'));
    expect(await screen.findByText('Clipboard access denied')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Read from clipboard'));
    await waitFor(() => expect(screen.getByPlaceholderText('paste or click clipboard')).toHaveValue('shout'));
    fireEvent.click(screen.getByText('UPPER'));
    expect(document.querySelector('[data-output]')).toHaveTextContent('SHOUT');
    fireEvent.click(screen.getByText('Copy Result'));
    expect(await screen.findByText('Copy failed')).toBeInTheDocument();
  });
});

describe('FileDrop', () => {
  it.each([
    ['archive.tar.gz', 'cube'],
    ['README', 'attach'],
    ['Photo.JPG', 'image'],
    ['main.rs', 'dev'],
    ['report.xlsx', 'chart'],
    ['.bashrc', 'attach'],
  ])('%s shows the %s icon, drawn, not an emoji', (name, icon) => {
    expect(fileIcon(name)).toBe(icon);
    localStorage.setItem('vesk-widget-filedrop-file-drop', JSON.stringify([{ id: 'f1', name, size: 1, type: 'x', timestamp: 1 }]));
    const { container, unmount } = render(<FileDrop id="file-drop" size="medium" />);
    expect(container.querySelector(`[data-icon="${icon}"] svg[data-icon="${icon}"]`)).not.toBeNull();
    unmount();
    localStorage.clear();
  });

  it('stores what is dropped, newest first, without contents', () => {
    expect([fileSize(999), fileSize(1001), fileSize(2_500_000), fileSize(3_210_000_000)]).toEqual(['999 B', '1 KB', '2.5 MB', '3.2 GB']);
    render(<FileDrop id="file-drop" size="medium" />);
    const zone = document.querySelector('[data-dropzone]')!;
    fireEvent.dragOver(zone);
    expect(screen.getByText('release to drop')).toBeInTheDocument();
    const files = [new File(['x'], 'archive.tar.gz', { type: 'application/gzip' }), new File(['yy'], 'README')];
    fireEvent.drop(zone, { dataTransfer: { files } });
    const stored = JSON.parse(localStorage.getItem('vesk-widget-filedrop-file-drop')!);
    expect(stored.map((f: { name: string; type: string; size: number }) => [f.name, f.type, f.size])).toEqual([
      ['archive.tar.gz', 'application/gzip', 1],
      ['README', 'application/octet-stream', 2],
    ]);
    expect(stored[0].id).toMatch(/^file-\d+-[0-9a-z]{6}$/);
    fireEvent.click(screen.getByText('clear all'));
    expect(localStorage.getItem('vesk-widget-filedrop-file-drop')).toBe('[]');
  });
});

// The ids under which recordings are stored (jsdom's blobs do not survive the fake database's
// cloning as blobs, so the keys are what is checked).
function storedRecordings(): Promise<string[]> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vesk-voice-memos', 1);
    open.onsuccess = () => {
      const req = open.result.transaction('blobs').objectStore('blobs').getAllKeys();
      req.onsuccess = () => {
        open.result.close();
        resolve(req.result as string[]);
      };
      req.onerror = () => reject(req.error);
    };
    open.onerror = () => reject(open.error);
  });
}

describe('VoiceMemos', () => {
  class FakeRecorder {
    state = 'inactive';
    ondataavailable: ((e: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    start() {
      this.state = 'recording';
    }
    stop() {
      this.state = 'inactive';
      this.ondataavailable?.({ data: new Blob(['sound'], { type: 'audio/webm' }) });
      this.onstop?.();
    }
  }
  beforeEach(() => {
    vi.stubGlobal('MediaRecorder', FakeRecorder);
    vi.stubGlobal('AudioContext', undefined);
    stub(navigator, 'mediaDevices', { getUserMedia: vi.fn().mockResolvedValue({ getTracks: () => [{ stop: vi.fn() }] }) });
  });

  it('the 21st memo removes the oldest memo and its recording', async () => {
    const key = 'vesk-widget-voicememos-voice-memos';
    const old = Array.from({ length: 20 }, (_, i) => ({ id: `memo-${100 - i}`, name: `Recording ${20 - i}`, duration: 1.5, timestamp: 100 - i }));
    localStorage.setItem(key, JSON.stringify(old));
    for (const m of old) await putRecording(m.id, new Blob(['x']));
    render(<VoiceMemos id="voice-memos" size="medium" />);
    fireEvent.click(screen.getByTitle('Start recording'));
    fireEvent.click(await screen.findByTitle('Stop recording'));
    await waitFor(() => expect(JSON.parse(localStorage.getItem(key)!)[0].name).toBe('Recording 21'));
    const list = JSON.parse(localStorage.getItem(key)!);
    expect(list).toHaveLength(20);
    expect(list.at(-1).id).toBe('memo-82');
    const keys = await storedRecordings();
    expect(keys).toHaveLength(20);
    expect(keys).not.toContain('memo-81');
    expect(keys).toContain('memo-82');
    expect(keys).toContain(list[0].id);
  });

  it.each([
    [new DOMException('', 'NotAllowedError'), 'Microphone access denied. Allow the microphone for this app, then try again.'],
    [new DOMException('Invalid constraint', 'OverconstrainedError'), 'No microphone found. Connect one, then try again.'],
    [new Error('Invalid constraint'), 'No microphone found. Connect one, then try again.'],
    [new DOMException('Requested device not found', 'NotFoundError'), 'No microphone found. Connect one, then try again.'],
    [new DOMException('Could not start audio source', 'NotReadableError'), 'The microphone could not be started: another program may be using it. Close it there, then try again.'],
    ['weird', 'The microphone could not be started. Try again.'],
  ])('a microphone that does not start (%s) is told in words', (e, text) => expect(microphoneFailure(e)).toBe(text));

  it('says when the microphone is refused', async () => {
    (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new DOMException('', 'NotAllowedError'));
    render(<VoiceMemos id="voice-memos-2" size="medium" />);
    expect(screen.getByText('nothing recorded yet')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Start recording'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Microphone access denied');
  });
});
