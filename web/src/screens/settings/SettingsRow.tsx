// A bordered row that leads somewhere: icon tile, title, subtitle and "›"; the whole row is the button.
import { Icon } from '../../components/Icon';

export interface SettingsRowProps {
  icon: string;
  title: string;
  subtitle: string;
  onClick?: () => void;
  danger?: boolean;
}

export function SettingsRow({ icon, title, subtitle, onClick, danger = false }: SettingsRowProps) {
  return (
    <button type="button" className={`vk-set-row${danger ? ' vk-set-row--danger' : ''}`} onClick={onClick}>
      <span className="vk-set-row__tile">
        <Icon name={icon} size={18} />
      </span>
      <span className="vk-set-row__text">
        <span className="vk-set-row__title">{title}</span>
        <span className="vk-set-row__subtitle">{subtitle}</span>
      </span>
      <span className="vk-set-row__chevron" aria-hidden="true">
        ›
      </span>
    </button>
  );
}

export default SettingsRow;
