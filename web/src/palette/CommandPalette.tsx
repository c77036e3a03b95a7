import { NotBuilt } from '../frame/NotBuilt';
import type { Nav } from '../frame/nav';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  nav: Nav;
}

export function CommandPalette({ open, onClose }: CommandPaletteProps) {
  if (!open) return null;
  return (
    <div
      role="dialog"
      aria-label="Command palette"
      data-testid="command-palette"
      onClick={onClose}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1000,
        background: 'rgba(4,6,7,0.72)',
        backdropFilter: 'blur(6px)',
        display: 'flex',
        alignItems: 'flex-start',
        justifyContent: 'center',
        paddingTop: '12vh',
      }}
    >
      <div
        onClick={(e) => e.stopPropagation()}
        style={{
          width: 'min(560px, 92vw)',
          background: 'var(--vk-bg-1)',
          border: '1px solid var(--vk-line-2)',
          borderRadius: 'var(--vk-r-3)',
          boxShadow: 'var(--vk-glow-frame)',
        }}
      >
        <NotBuilt screen="Command Palette" icon="bolt" />
      </div>
    </div>
  );
}

export default CommandPalette;
