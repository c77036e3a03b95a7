import { createContext, useContext } from 'react';

/** Where a widget is mounted: the renderer's frames, or a hub card (`card`). */
export type WidgetZone = 'mobile' | 'strip' | 'compact' | 'dock' | 'board' | 'card';

export const WidgetZoneContext = createContext<WidgetZone>('card');

/** The zone the widget is mounted in. */
export const useWidgetZone = (): WidgetZone => useContext(WidgetZoneContext);

/**
 * True inside the chat strip's 200 × 60 tile and the 50 px compact frame: a widget with more
 * than fits there shows its strip form (its main control) instead of its full body.
 */
export function useStripForm(): boolean {
  const zone = useWidgetZone();
  return zone === 'strip' || zone === 'compact';
}
