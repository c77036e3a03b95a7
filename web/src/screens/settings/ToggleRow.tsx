// A bordered row with a label, an optional description and an on/off switch.
export interface ToggleRowProps {
  label: string;
  description?: string;
  value: boolean;
  onChange(next: boolean): void;
}

export function ToggleRow({ label, description, value, onChange }: ToggleRowProps) {
  return (
    <div className="vk-set-row" style={{ cursor: 'default' }}>
      <span className="vk-set-row__text">
        <span className="vk-set-row__title">{label}</span>
        {description && <span className="vk-set-row__subtitle">{description}</span>}
      </span>
      <button type="button" role="switch" aria-checked={value} aria-label={label} className="vk-toggle" onClick={() => onChange(!value)}>
        <span className="vk-toggle__knob" />
      </button>
    </div>
  );
}

export default ToggleRow;
