import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { settingsStore } from '../../stores';
import { agentRunStore } from '../../stores/agentRunStore';
import { AgentsScreen } from './AgentsScreen';
import { ageText, durationText, statusColour } from './agentFormats';

beforeEach(() => {
  settingsStore.setState({ agentConfig: { enabledModels: ['llama'], maxConcurrent: 2 } });
  agentRunStore.setState({ runs: [] });
});

describe('run texts', () => {
  it.each([
    [undefined, '-'], [0, '-'], [-5, '-'], [999, '999ms'], [1_000, '1.0s'], [1_240, '1.2s'],
  ])('duration %s gives %s', (ms, text) => expect(durationText(ms)).toBe(text));

  it.each([
    [0, '0s ago'], [-10_000, '0s ago'], [59_000, '59s ago'], [90_000, '2 min ago'], [89 * 60_000, '1 hr ago'],
    [23 * 3_600_000, '23 hr ago'], [36 * 3_600_000, '2d ago'],
  ])('%s ms ago reads %s', (ago, text) => expect(ageText(1_000_000_000 - ago, 1_000_000_000)).toBe(text));

  it.each([['success', 'var(--vk-accent)'], ['error', 'var(--vk-bad)'], ['timeout', 'var(--vk-warn)']])('%s is %s', (s, c) =>
    expect(statusColour(s)).toBe(c),
  );
});

describe('AgentsScreen', () => {
  it('keeps the concurrency within 1 to 8, switches models and counts the active ones', () => {
    const onNavigate = vi.fn();
    render(<AgentsScreen onNavigate={onNavigate} />);
    expect(screen.getByText('1 ACTIVE')).toBeInTheDocument();
    const fewer = screen.getByRole('button', { name: 'Fewer concurrent runs' });
    const more = screen.getByRole('button', { name: 'More concurrent runs' });
    for (let i = 0; i < 3; i += 1) fireEvent.click(fewer);
    expect(settingsStore.getState().agentConfig.maxConcurrent).toBe(1);
    for (let i = 0; i < 10; i += 1) fireEvent.click(more);
    expect(settingsStore.getState().agentConfig.maxConcurrent).toBe(8);

    fireEvent.click(screen.getByRole('switch', { name: 'Claude' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Llama 3.1' }));
    expect(settingsStore.getState().agentConfig.enabledModels).toEqual(['claude']);
    expect(screen.getByRole('switch', { name: 'Claude' })).toHaveAttribute('aria-checked', 'true');
    expect(within(screen.getByTestId('agent-model-claude')).getByText('API')).toBeInTheDocument();
    expect(within(screen.getByTestId('agent-model-gemma')).getByText('Local')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onNavigate).toHaveBeenCalledWith('settings-home');
  });

  it('lists the runs newest first, at most 30, and folds the history', () => {
    const now = Date.now();
    agentRunStore.setState({
      runs: Array.from({ length: 32 }, (_, i) => ({ id: `r${i}`, model: 'llama', prompt: `prompt ${i}`, status: i === 0 ? 'error' : 'success', durationMs: 1_240, at: now - 90_000 })),
    });
    render(<AgentsScreen onNavigate={vi.fn()} />);
    const rows = screen.getAllByRole('listitem');
    expect(rows).toHaveLength(30);
    expect(rows[0]).toHaveTextContent('prompt 0');
    expect(rows[0]).toHaveTextContent('llama · 1.2s · 2 min ago');
    expect(within(rows[0]).getByText('ERROR')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /RUN HISTORY/ }));
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
  });

  it('says so when there are no runs', () => {
    render(<AgentsScreen onNavigate={vi.fn()} />);
    expect(screen.getByText('No agent runs yet — message an AI chat to see real run history here.')).toBeInTheDocument();
  });
});
