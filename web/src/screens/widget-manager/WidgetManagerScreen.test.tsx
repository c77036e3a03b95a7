import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { initialWidgetFields, useWidgetStore } from '../../stores/widgetStore';
import { widgetRegistry, type WidgetRegistration } from '../../widgets/registry';
import { MANAGER_WIDGETS, STORE_APPS } from './installables';
import { WidgetManagerScreen } from './WidgetManagerScreen';

const row = (id: string) => document.querySelector<HTMLElement>(`[data-manager-row="${id}"]`)!;
const rows = () => [...document.querySelectorAll<HTMLElement>('[data-manager-row]')].map((r) => r.dataset.managerRow);

describe('WidgetManagerScreen', () => {
  beforeEach(() => useWidgetStore.setState(initialWidgetFields()));

  it('lists 22 widgets; installs (and enables), switches, removes, and counts', () => {
    const onNavigate = vi.fn();
    render(<WidgetManagerScreen onNavigate={onNavigate} />);
    expect(rows()).toHaveLength(22);
    expect(screen.getByText('0 installed · 0 enabled')).toBeInTheDocument();
    fireEvent.click(within(row('weather')).getByRole('button', { name: 'Install Weather' }));
    expect(useWidgetStore.getState()).toMatchObject({ installedWidgets: ['weather'], enabledWidgets: ['weather'] });
    expect(screen.getByText('1 installed · 1 enabled')).toBeInTheDocument();
    const toggle = within(row('weather')).getByRole('switch');
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(toggle);
    expect(useWidgetStore.getState().enabledWidgets).toEqual([]);
    expect(screen.getByText('1 installed · 0 enabled')).toBeInTheDocument();
    fireEvent.click(within(row('weather')).getByRole('button', { name: 'Remove Weather' }));
    expect(useWidgetStore.getState().installedWidgets).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Back to Hub' }));
    expect(onNavigate).toHaveBeenCalledWith('hub-home');
  });

  it('shows no status a row cannot measure, and counts only ids it can draw', () => {
    useWidgetStore.setState({ installedWidgets: [...MANAGER_WIDGETS.map((w) => w.id), '__proto__', 'toString'], enabledWidgets: ['notes', 'constructor'] });
    render(<WidgetManagerScreen onNavigate={() => {}} />);
    expect(document.querySelector('[data-health]')).toBeNull();
    expect(screen.getByText(`${MANAGER_WIDGETS.length} installed · 1 enabled`)).toBeInTheDocument();
  });

  it('filters and searches, with both empty texts', () => {
    useWidgetStore.setState({ installedWidgets: ['notes'] });
    render(<WidgetManagerScreen onNavigate={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Installed' }));
    expect(rows()).toEqual(['notes']);
    fireEvent.click(screen.getByRole('button', { name: 'Available' }));
    expect(rows()).toHaveLength(21);
    fireEvent.change(screen.getByPlaceholderText('Search widgets...'), { target: { value: ' DEVELOPER ' } });
    expect(rows()).toEqual(['docker_status']);
    fireEvent.change(screen.getByPlaceholderText('Search widgets...'), { target: { value: ' quick notes' } });
    expect(screen.getByText('No results for "quick notes"')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search widgets...'), { target: { value: '' } });
    act(() => useWidgetStore.setState({ installedWidgets: MANAGER_WIDGETS.map((w) => w.id) }));
    expect(screen.getByText('No widgets in this category')).toBeInTheDocument();
  });

  it('Reset asks first, then uninstalls everything and keeps the favourites', () => {
    useWidgetStore.setState({
      installedWidgets: ['notes', 'weather', 'calculator'],
      enabledWidgets: ['weather'],
      favoriteWidgets: ['notes'],
      board: [{ slotId: 's', widgetId: 'notes', index: 0 }],
    });
    render(<WidgetManagerScreen onNavigate={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect(screen.getByRole('dialog')).toHaveTextContent('Reset all widgets?');
    fireEvent.click(document.querySelector('.vk-dialog-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    // From the keyboard: focus starts on Cancel, Tab stays inside, Escape closes and gives focus back.
    const opener = screen.getByRole('button', { name: 'Reset' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Cancel' }));
    fireEvent.keyDown(window, { key: 'Tab' });
    fireEvent.keyDown(window, { key: 'Tab' });
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Cancel' }));
    fireEvent.keyDown(window, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Reset' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Reset' }));
    const s = useWidgetStore.getState();
    expect([s.installedWidgets, s.enabledWidgets, s.board, s.favoriteWidgets]).toEqual([[], [], [], ['notes']]);
  });

  it('refuses to install an id without a registry component', () => {
    const registry = widgetRegistry as Map<string, WidgetRegistration>;
    const saved = registry.get('notes')!;
    registry.delete('notes');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      render(<WidgetManagerScreen onNavigate={() => {}} />);
      fireEvent.click(within(row('notes')).getByRole('button', { name: 'Install Notes' }));
      expect(useWidgetStore.getState().installedWidgets).toEqual([]);
      expect(error).toHaveBeenCalledWith('[WidgetManager] Refusing to install "notes" — no registry component.');
    } finally {
      registry.set('notes', saved);
    }
  });

  it('every manager id has a component; four store apps have none', () => {
    expect(MANAGER_WIDGETS.filter((w) => !widgetRegistry.has(w.id))).toEqual([]);
    expect(STORE_APPS.filter((a) => !widgetRegistry.has(a.id)).map((a) => a.id)).toEqual(['translator', 'code_runner', 'ai_chat', 'file_manager']);
    expect(STORE_APPS).toHaveLength(27);
  });
});
