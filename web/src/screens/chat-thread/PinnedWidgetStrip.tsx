import { useState } from 'react';
import { Icon } from '../../components/Icon';
import { useNav } from '../../frame/nav';
import { useWidgetStore } from '../../stores';
import { getWidgetMeta } from '../../widgets/catalogue';
import { WidgetRenderer } from '../../widgets/WidgetRenderer';
import { titleFromId } from '../hub-home/hubModel';

export const STRIP_WIDGETS = 4;

export function PinnedWidgetStrip() {
  const nav = useNav();
  const enabled = useWidgetStore((s) => s.enabledWidgets);
  const [open, setOpen] = useState(true);
  const ids = enabled.slice(0, STRIP_WIDGETS);
  if (ids.length === 0) {
    return (
      <div className="vesk-strip vesk-strip--empty">
        <Icon name="cube" size={14} />
        <span>No widgets pinned —</span>
        <button type="button" className="vesk-link-btn" onClick={() => nav.navigateHub('store')}>
          add from Hub
        </button>
      </div>
    );
  }
  return (
    <div className="vesk-strip">
      <div className="vesk-strip__header">
        <Icon name="cube" size={14} />
        <span className="vesk-strip__title">PINNED WIDGETS · {ids.length}</span>
        <button type="button" className="vesk-icon-btn" aria-label={open ? 'Collapse widgets' : 'Expand widgets'} onClick={() => setOpen((o) => !o)}>
          {open ? '▾' : '▸'}
        </button>
        <button type="button" className="vesk-icon-btn" aria-label="Manage widgets" onClick={() => nav.navigateHub('store')}>
          <Icon name="plus" size={14} />
        </button>
      </div>
      {open && (
        <div className="vesk-strip__row cyber-scroll">
          {ids.map((id) => {
            const title = getWidgetMeta(id)?.name ?? titleFromId(id);
            // Only the tile's own name opens the hub: clicks inside the widget are the widget's.
            return (
              <div key={id} className="vesk-strip__card" data-strip-tile={id}>
                <button type="button" className="vesk-strip__open" aria-label={`Open ${title} in Hub`} title={`Open ${title} in Hub`} onClick={() => nav.navigateHub('home')}>
                  <span className="vesk-strip__name">{title}</span>
                  <span aria-hidden="true">↗</span>
                </button>
                <WidgetRenderer id={id} size="small" zone="strip" />
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
