import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../test/fakeShell';
import DockerContainers, { DOCKER_REFRESH_MS, dockerErrorTitle } from './DockerContainers';
import MusicPlayer, { artwork, clock, CONTROL_REREAD_MS, MUSIC_REFRESH_MS } from './MusicPlayer';
import ProcessManager, { cpuColour, formatMemory, PROCESS_REFRESH_MS } from './ProcessManager';
import VpnStatus, { publicIpOf } from './VpnStatus';

const flush = () => act(async () => {});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const procs = Array.from({ length: 25 }, (_, i) => ({
  pid: 100 + i,
  name: `proc-${String.fromCharCode(97 + i)}`, // proc-a … proc-y, busiest last
  cpu: i * 3,
  memory: (i + 1) * 1e8,
  status: 'running',
}));

describe('ProcessManager', () => {
  it('shows the top 10 by CPU, or by Name, refreshing every 3 s', async () => {
    const shell = installFakeShell({ system_processes: { value: procs } });
    render(<ProcessManager id="process-manager" size="medium" />);
    expect(document.querySelectorAll('[data-shimmer]')).toHaveLength(6);
    await flush();
    const pids = () => [...document.querySelectorAll<HTMLElement>('[data-process-row]')].map((r) => Number(r.dataset.processRow));
    expect(pids()).toEqual([124, 123, 122, 121, 120, 119, 118, 117, 116, 115]);
    fireEvent.click(screen.getByRole('button', { name: 'Name' }));
    expect(screen.getByRole('button', { name: 'Name ↓' })).toBeInTheDocument();
    expect(pids()).toEqual([100, 101, 102, 103, 104, 105, 106, 107, 108, 109]);
    expect(within(document.querySelector('[data-process-row="100"]')!).getByText('proc-a')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(PROCESS_REFRESH_MS));
    expect(shell.callsOf('system_processes')).toHaveLength(2);
  });

  it('formats memory and colours CPU at the thresholds', () => {
    expect([999, 1e6, 1_000_001, 1e9, 1_500_000_000].map(formatMemory)).toEqual(['1K', '1000K', '1M', '1000M', '1.5G']);
    expect([20, 20.1, 50, 50.1].map(cpuColour)).toEqual(['var(--vk-accent)', 'var(--vk-warn)', 'var(--vk-warn)', 'var(--vk-bad)']);
  });

  it('removes a row on a failed kill, shows the error until the next refresh, and words a failed list', async () => {
    const shell = installFakeShell({ system_processes: { value: procs.slice(0, 2) }, system_kill_process: { error: 'Operation not permitted' } });
    render(<ProcessManager id="process-manager" size="small" />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Kill process proc-b' }));
    await flush();
    expect(shell.callsOf('system_kill_process')).toEqual([{ pid: 101 }]);
    expect(document.querySelector('[data-process-row="101"]')).toBeNull();
    expect(screen.getByText('Operation not permitted')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(PROCESS_REFRESH_MS));
    expect(document.querySelector('[data-process-row="101"]')).not.toBeNull();
    expect(screen.queryByText('Operation not permitted')).toBeNull();
    shell.table.system_processes = { error: '' };
    await act(async () => vi.advanceTimersByTime(PROCESS_REFRESH_MS));
    expect(screen.getByText('Failed to load processes')).toBeInTheDocument();
    shell.table.system_processes = { value: null };
    await act(async () => vi.advanceTimersByTime(PROCESS_REFRESH_MS));
    expect(screen.getByText('no signal')).toBeInTheDocument();
  });
});

describe('DockerContainers', () => {
  const containers = [
    { id: 'a1', name: 'web', image: 'nginx', status: '', state: 'running', ports: '80->80', created: '' },
    { id: 'b2', name: 'db', image: 'postgres', status: '', state: 'exited', ports: '', created: '' },
    { id: 'c3', name: 'cache', image: 'redis', status: '', state: 'paused', ports: '', created: '' },
  ];

  it('maps state to dot and buttons, and acts then lists again', async () => {
    const shell = installFakeShell({ docker_list_containers: { value: containers }, docker_control: { value: null } });
    render(<DockerContainers id="docker-containers" size="medium" />);
    expect(document.querySelectorAll('[data-shimmer]')).toHaveLength(4);
    await flush();
    expect(screen.getByText('1/3 up')).toBeInTheDocument();
    const row = (id: string) => document.querySelector<HTMLElement>(`[data-container="${id}"]`)!;
    const buttons = (id: string) => within(row(id)).getAllByRole('button').map((b) => `${b.title}:${b.querySelector('svg')?.dataset.icon}`);
    expect([buttons('a1'), buttons('b2'), buttons('c3')]).toEqual([['Restart:sync', 'Stop:square'], ['Start:play'], ['Start:play']]);
    expect(row('c3').querySelector<HTMLElement>('[data-state-dot]')!.style.background).toBe('var(--vk-warn)');
    expect(within(row('a1')).getByText('nginx · 80->80')).toBeInTheDocument();
    expect(within(row('b2')).getByText('postgres')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Stop web' }));
    await flush();
    expect(shell.callsOf('docker_control')).toEqual([{ containerId: 'a1', action: 'stop' }]);
    expect(shell.callsOf('docker_list_containers')).toHaveLength(2);
  });

  it('titles a failure from its text and keeps polling', async () => {
    expect(['docker: No such file or directory', 'program not found', 'permission denied', ''].map(dockerErrorTitle)).toEqual([
      'Docker not detected',
      'Docker not detected',
      'permission denied',
      'Failed to list containers',
    ]);
    const shell = installFakeShell({ docker_list_containers: { error: 'Cannot connect to the daemon' } });
    render(<DockerContainers id="docker_status" size="medium" />);
    await flush();
    expect(screen.getByText('Cannot connect to the daemon')).toBeInTheDocument();
    expect(screen.getByText('install docker to use this widget')).toBeInTheDocument();
    shell.table.docker_list_containers = { value: [] };
    await act(async () => vi.advanceTimersByTime(DOCKER_REFRESH_MS));
    expect(screen.getByText('no containers running')).toBeInTheDocument();
  });
});

describe('VpnStatus', () => {
  it('looks the address up even when the VPN command fails', async () => {
    installFakeShell({ system_vpn_status: { error: 'scutil missing' } });
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(JSON.stringify({ ip: '203.0.113.7' })));
    render(<VpnStatus id="vpn-status" size="small" />);
    expect(document.querySelectorAll('[data-shimmer]')).toHaveLength(2);
    await flush();
    expect(fetchMock.mock.calls[0][0]).toBe('https://api.ipify.org/?format=json');
    expect(screen.getByText('No VPN')).toBeInTheDocument();
    expect(screen.getByText('203.0.113.7')).toBeInTheDocument();
  });

  it('shows the interface when connected, the services when not, and unknown for a bad lookup', async () => {
    const shell = installFakeShell({ system_vpn_status: { value: { vpn_active: true, vpn_interface: 'utun3', services: ['Wi-Fi'] } } });
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{"ip":"<img src=x>"}'));
    render(<VpnStatus id="vpn_status" size="small" />);
    await flush();
    expect(screen.getByText('Connected')).toBeInTheDocument();
    expect(screen.getByText('utun3')).toBeInTheDocument();
    expect(screen.getByText('unknown')).toBeInTheDocument();
    expect(screen.queryByText(/^via/)).toBeNull();
    shell.table.system_vpn_status = { value: { vpn_active: false, vpn_interface: null, services: ['Wi-Fi', 'Ethernet', 'Bluetooth PAN'] } };
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(screen.getByText('via Wi-Fi, Ethernet')).toBeInTheDocument();
    expect([publicIpOf({ ip: '2001:db8::1' }), publicIpOf({ ip: 7 }), publicIpOf(null)]).toEqual(['2001:db8::1', null, null]);
  });
});

describe('MusicPlayer', () => {
  const track = { track: 'Song', artist: 'Band', album: 'Record', position_secs: 198, duration_secs: 200, playing: true, source: 'spotify' };

  it('never calls the back end in a plain browser', async () => {
    const invoke = vi.fn();
    window.__VESK_SHELL__ = { inDesktop: false, invoke, listen: vi.fn(), unlisten: vi.fn() };
    render(<MusicPlayer id="music-player" size="small" />);
    await flush();
    expect(screen.getByText('desktop-only')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await act(async () => vi.advanceTimersByTime(MUSIC_REFRESH_MS * 3));
    expect(invoke).not.toHaveBeenCalled();
    delete window.__VESK_SHELL__;
    render(<MusicPlayer id="music-player" size="small" />);
    await flush();
    expect(screen.getAllByText('desktop-only')).toHaveLength(2);
  });

  it('advances 3:18, 3:19, 3:20 and holds until the next answer', async () => {
    installFakeShell({ media_now_playing: { value: track } });
    render(<MusicPlayer id="music-player" size="medium" />);
    await flush();
    const pos = () => document.querySelector('[data-position]')!.textContent;
    expect([pos(), document.querySelector('[data-duration]')!.textContent]).toEqual(['3:18', '3:20']);
    const seen = [pos()];
    for (let i = 0; i < 3; i += 1) {
      act(() => vi.advanceTimersByTime(1000));
      seen.push(pos());
    }
    expect(seen).toEqual(['3:18', '3:19', '3:20', '3:20']);
    expect(screen.getByText('Band — Record')).toBeInTheDocument();
    expect(screen.getByText('SPOTIFY')).toBeInTheDocument();
  });

  it('controls, re-reads 300 ms later, and maps null and failures to idle statuses', async () => {
    const shell = installFakeShell({ media_now_playing: { value: { ...track, playing: false } }, media_control: { error: 'no player' } });
    render(<MusicPlayer id="music-player" size="small" />);
    await flush();
    expect(screen.getByText('Paused')).toBeInTheDocument();
    expect(screen.getByText('Band')).toBeInTheDocument(); // no album at small size
    fireEvent.click(screen.getByRole('button', { name: 'Play' }));
    await flush();
    expect(shell.callsOf('media_control')).toEqual([{ action: 'playpause' }]);
    expect(shell.callsOf('media_now_playing')).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(CONTROL_REREAD_MS));
    expect(shell.callsOf('media_now_playing')).toHaveLength(2);
    shell.table.media_now_playing = { value: null };
    await act(async () => vi.advanceTimersByTime(MUSIC_REFRESH_MS));
    expect(screen.getByText('nothing playing')).toBeInTheDocument();
    shell.table.media_now_playing = { error: 'osascript failed' };
    await act(async () => vi.advanceTimersByTime(MUSIC_REFRESH_MS));
    expect(screen.getByText('no media player detected')).toBeInTheDocument();
  });

  it('formats times and derives artwork from the name', () => {
    expect([undefined, 0, -5, 59, 60, 3599.9].map(clock)).toEqual(['0:00', '0:00', '0:00', '0:59', '1:00', '59:59']);
    const art = artwork('Song');
    expect(art.bars).toHaveLength(5);
    expect(art).toEqual(artwork('Song'));
    expect(art.background).toMatch(/^linear-gradient\(135deg, hsl\(\d+, 55%, 35%\), hsl\(\d+, 65%, 22%\)\)$/);
  });
});

// The schedules written as the numbers users were promised, not the modules' own constants: a
// constant changed by mistake (30 s for the process list) fails here.
describe('tool widgets ask at their promised intervals', () => {
  it.each<[string, string, number, () => React.ReactElement]>([
    ['process list', 'system_processes', 3000, () => <ProcessManager id="process-manager" size="medium" />],
    ['containers', 'docker_list_containers', 5000, () => <DockerContainers id="docker-containers" size="medium" />],
    ['VPN state', 'system_vpn_status', 10_000, () => <VpnStatus id="vpn-status" size="medium" />],
    ['now playing', 'media_now_playing', 5000, () => <MusicPlayer id="music-player" size="medium" />],
  ])('%s: %s every %i ms', async (_name, command, ms, widget) => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('offline')));
    try {
      const shell = installFakeShell({ [command]: { value: null } });
      render(widget());
      await act(async () => {});
      expect(shell.callsOf(command)).toHaveLength(1);
      await act(async () => vi.advanceTimersByTimeAsync(ms - 1));
      expect(shell.callsOf(command)).toHaveLength(1);
      await act(async () => vi.advanceTimersByTimeAsync(1));
      expect(shell.callsOf(command)).toHaveLength(2);
      await act(async () => vi.advanceTimersByTimeAsync(ms));
      await act(async () => vi.advanceTimersByTimeAsync(ms));
      expect(shell.callsOf(command)).toHaveLength(4);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
