import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialWidgetFields, useWidgetStore } from '../../stores/widgetStore';
import { AppStoreScreen, INSTALL_MS } from './AppStoreScreen';

const featuredIds = () => [...document.querySelectorAll<HTMLElement>('[data-install]')].map((b) => b.dataset.install);

describe('AppStoreScreen', () => {
  beforeEach(() => {
    useWidgetStore.setState(initialWidgetFields());
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('shows 27 apps, popular and featured, and installs with a spinner for 800 ms', () => {
    render(<AppStoreScreen onNavigate={() => {}} />);
    expect(screen.getByText('27 APPS')).toBeInTheDocument();
    expect(screen.getByText('POPULAR')).toBeInTheDocument();
    expect(featuredIds()).toHaveLength(4 + 27);
    const weather = screen.getByRole('button', { name: 'Install Weather' });
    fireEvent.click(weather);
    expect(screen.getByRole('button', { name: 'Installing Weather' })).toHaveAttribute('aria-busy', 'true');
    act(() => vi.advanceTimersByTime(INSTALL_MS - 1));
    expect(useWidgetStore.getState().installedWidgets).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(useWidgetStore.getState()).toMatchObject({ installedWidgets: ['weather'], enabledWidgets: ['weather'] });
    expect(screen.getByRole('button', { name: 'Installed ✓ Weather' })).toBeDisabled();
    const translator = screen.getByRole('button', { name: 'Coming Soon Translator' });
    fireEvent.click(translator);
    act(() => vi.advanceTimersByTime(INSTALL_MS));
    expect(useWidgetStore.getState().installedWidgets).toEqual(['weather']);
  });

  it('searches titles and descriptions only, and filters by pill', () => {
    render(<AppStoreScreen onNavigate={() => {}} />);
    fireEvent.change(screen.getByPlaceholderText('Search apps...'), { target: { value: 'finance' } });
    expect(screen.getByText('0 results')).toBeInTheDocument();
    expect(screen.getByText('No results for "finance"')).toBeInTheDocument();
    expect(screen.queryByText('POPULAR')).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('Search apps...'), { target: { value: 'translation' } });
    expect(screen.getByText('1 result')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search apps...'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Finance' }));
    expect(featuredIds()).toHaveLength(11);
    fireEvent.click(screen.getByRole('button', { name: 'AI' }));
    expect(featuredIds()).toEqual(['translator', 'ai_chat']);
  });

  it('opens details with all permissions, closes on Escape, installs from the sheet', () => {
    render(<AppStoreScreen onNavigate={() => {}} />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Call Readiness details' })[1]);
    const sheet = screen.getByRole('dialog');
    expect(within(sheet).getAllByText(/Network|Wallet|Camera|Microphone/)).toHaveLength(4);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Voice Memo details' }));
    expect(within(screen.getByRole('dialog')).getByText('Coming Soon - Tier 2')).toBeInTheDocument();
    expect(within(screen.getByRole('dialog')).getByRole('button', { name: 'Coming Soon' })).toBeDisabled();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Calculator details' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Install' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => vi.advanceTimersByTime(INSTALL_MS));
    expect(useWidgetStore.getState().installedWidgets).toEqual(['calculator']);
  });

  it('finishes an installation after the screen is left', () => {
    const onNavigate = vi.fn();
    const { unmount } = render(<AppStoreScreen onNavigate={onNavigate} />);
    fireEvent.click(screen.getByRole('button', { name: 'Install Gas Tracker' }));
    fireEvent.click(screen.getByRole('button', { name: 'Back to Hub' }));
    expect(onNavigate).toHaveBeenCalledWith('hub-home');
    unmount();
    act(() => vi.advanceTimersByTime(INSTALL_MS));
    expect(useWidgetStore.getState()).toMatchObject({ installedWidgets: ['gas_tracker'], enabledWidgets: ['gas_tracker'] });
  });
});
