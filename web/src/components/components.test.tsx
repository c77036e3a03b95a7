import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { BidiText } from './BidiText';
import { showBidiControls } from './bidiControls';
import { Card } from './Card';
import { EmptyState } from './EmptyState';
import { Orb } from './Orb';
import { PillRow } from './PillRow';
import { SearchBar } from './SearchBar';
import { SectionHeader } from './SectionHeader';
import { SkeletonCard } from './SkeletonCard';

describe('shared components', () => {
  it('SectionHeader shows the action over the indicator, and all bars short when active is out of range', () => {
    render(<SectionHeader label="Pinned" action={<button>Edit</button>} scrollIndicator={{ total: 3, active: 0 }} />);
    expect(screen.getByRole('button', { name: 'Edit' })).toBeInTheDocument();
    expect(screen.queryByTestId('scroll-indicator')).toBeNull();
    render(<SectionHeader label="More" scrollIndicator={{ total: 3, active: 7 }} />);
    const bars = [...screen.getByTestId('scroll-indicator').children] as HTMLElement[];
    expect(bars.map((b) => b.style.width)).toEqual(['8px', '8px', '8px']);
  });

  it('PillRow hides badges of 0 and below and never highlights in the command variant', () => {
    const onSelect = vi.fn();
    const items = [
      { id: 'a', label: 'All', badge: 0 },
      { id: 'b', label: 'Unread', badge: 4 },
      { id: 'c', label: 'Muted', badge: -1 },
    ];
    const { unmount } = render(<PillRow items={items} activeId="b" onSelect={onSelect} />);
    expect(screen.getAllByTestId('pill-badge').map((b) => b.textContent)).toEqual(['4']);
    fireEvent.click(screen.getByText('Muted'));
    expect(onSelect).toHaveBeenCalledWith('c');
    unmount();
    render(<PillRow items={items} activeId="b" variant="command" />);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['> All', '> Unread', '> Muted']);
    expect(screen.queryByTestId('pill-badge')).toBeNull();
    expect(screen.getByText('> Unread').getAttribute('aria-pressed')).toBeNull();
  });

  it('SearchBar names its input "vesk-search" and reports each change', () => {
    const onChange = vi.fn();
    render(<SearchBar value="" onChange={onChange} placeholder="Find" />);
    const input = screen.getByPlaceholderText('Find');
    expect(input.getAttribute('name')).toBe('vesk-search');
    fireEvent.focus(input);
    expect(input.closest('.vesk-searchbar')).toHaveClass('vesk-searchbar--focused');
    fireEvent.change(input, { target: { value: 'ab' } });
    expect(onChange).toHaveBeenCalledWith('ab');
  });

  it('Orb blurs its spot from md up and stays mint whatever the accent', () => {
    const spot = (size: 'sm' | 'md') => {
      const { container, unmount } = render(<Orb size={size} online />);
      const el = container.querySelector('[data-orb-spot]') as HTMLElement;
      const out = { filter: el.style.filter, background: (container.firstChild as HTMLElement).style.background, online: !!container.querySelector('[data-orb-online]') };
      unmount();
      return out;
    };
    expect(spot('sm').filter).toBe('');
    expect(spot('md').filter).toBe('blur(1px)');
    expect(spot('md').background).toMatch(/#63f3a7|rgb\(99, 243, 167\)/);
    expect(spot('md').online).toBe(true);
  });

  it('EmptyState, Card and SkeletonCard draw their parts', () => {
    const onClick = vi.fn();
    render(<EmptyState title="Nothing here" subtitle="Try later" action={{ label: 'Retry', onClick }} />);
    expect(screen.getByText('·· no signal ··')).toBeInTheDocument();
    expect(screen.getByText('Try later')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(onClick).toHaveBeenCalled();
    const { container } = render(<Card active style={{ padding: 2 }}>x</Card>);
    const card = container.firstChild as HTMLElement;
    expect(card.style.padding).toBe('2px');
    expect(card.style.border).toContain('var(--vk-accent)');
    expect(card.style.cursor).toBe('');
    const sk = render(<SkeletonCard />).container.querySelectorAll('.vesk-shimmer') as NodeListOf<HTMLElement>;
    expect([...sk].map((b) => b.style.width)).toEqual(['100%', '75%', '50%']);
  });
});

describe('direction controls', () => {
  it.each([
    ['an override', 'invoice_\u202Efdp.exe', 'invoice_[U+202E]fdp.exe'],
    ['embeddings and their end', 'a\u202Ab\u202Bc\u202Cd\u202De', 'a[U+202A]b[U+202B]c[U+202C]d[U+202D]e'],
    ['isolates', '\u2066x\u2067y\u2068z\u2069', '[U+2066]x[U+2067]y[U+2068]z[U+2069]'],
    ['the three marks', '\u200Ea\u200Fb\u061C', '[U+200E]a[U+200F]b[U+061C]'],
    ['right-to-left letters themselves stay', 'שלום مرحبا', 'שלום مرحبا'],
    ['nothing to show', '', ''],
  ])('%s', (_why, text, shown) => {
    expect(showBidiControls(text)).toBe(shown);
    const { container } = render(<BidiText text={text} />);
    expect(container.querySelector('bdi')?.textContent).toBe(shown);
    expect(container.querySelectorAll('.vk-bidi-mark')).toHaveLength(shown.split('[U+').length - 1);
  });
});
