// The head of a settings sub-screen: a back button and the title.
import { Icon } from '../../components/Icon';

export function ScreenHeader({ title, onBack }: { title: string; onBack(): void }) {
  return (
    <header className="vk-set-header">
      <button type="button" className="vk-icon-btn" aria-label="Back" onClick={onBack}>
        <Icon name="back" size={18} />
      </button>
      <h2>{title}</h2>
    </header>
  );
}
