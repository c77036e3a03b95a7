import { useState, type ReactNode } from 'react';
import { Icon } from './Icon';

export interface SearchBarProps {
  value: string;
  onChange: (text: string) => void;
  id?: string;
  name?: string;
  placeholder?: string;
  leftIcon?: ReactNode;
  actions?: ReactNode;
}

export function SearchBar({ value, onChange, id, name = 'vesk-search', placeholder, leftIcon, actions }: SearchBarProps) {
  const [focused, setFocused] = useState(false);
  return (
    <div
      className={focused ? 'vesk-searchbar vesk-searchbar--focused' : 'vesk-searchbar'}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        background: 'var(--vk-bg-2)',
        border: `1px solid ${focused ? 'var(--vk-accent)' : 'var(--vk-line)'}`,
        borderRadius: 'var(--vk-r-1)',
        padding: '8px 10px',
        transition: 'border-color 120ms',
      }}
    >
      <span
        style={{
          display: 'flex',
          color: focused ? 'var(--vk-fg-1)' : 'var(--vk-fg-3)',
          transition: 'color 120ms',
        }}
      >
        {leftIcon ?? <Icon name="search" size={16} />}
      </span>
      <input
        className="vesk-search-input"
        id={id}
        name={name}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        style={{
          background: 'none',
          border: 'none',
          outline: 'none',
          fontSize: 13,
          fontFamily: 'inherit',
          color: 'var(--vk-fg-1)',
          flex: 1,
          minWidth: 0,
        }}
      />
      {actions && <div style={{ display: 'flex', gap: 4 }}>{actions}</div>}
    </div>
  );
}

export default SearchBar;
