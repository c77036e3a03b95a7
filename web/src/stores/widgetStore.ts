import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { persistOptions, pick } from './persistence';
import { field, finite, idList, isRecord, listOf, recordOf, text, type FieldReaders } from './storedShape';

export interface BoardSlot {
  slotId: string;
  widgetId: string;
  index: number;
}

export interface WidgetFields {
  installedWidgets: string[];
  enabledWidgets: string[];
  favoriteWidgets: string[];
  board: BoardSlot[];
  widgetData: Record<string, unknown>;
}

export interface WidgetActions {
  installWidget(id: string): void;
  uninstallWidget(id: string): void;
  enableWidget(id: string): void;
  disableWidget(id: string): void;
  toggleFavorite(id: string): void;
  setBoard(board: BoardSlot[]): void;
  reorderBoard(board: BoardSlot[]): void;
  addBoardSlot(slot: BoardSlot): void;
  removeBoardSlot(slotId: string): void;
  setWidgetData(id: string, value: unknown): void;
  clearWidgetData(id: string): void;
}

export type WidgetState = WidgetFields & WidgetActions;

export const initialWidgetFields = (): WidgetFields => ({
  installedWidgets: [],
  enabledWidgets: [],
  favoriteWidgets: [],
  board: [],
  widgetData: {},
});

const WIDGET_FIELDS = ['installedWidgets', 'enabledWidgets', 'favoriteWidgets', 'board', 'widgetData'] as const;

const readSlot = recordOf<BoardSlot>({ slotId: text, widgetId: text, index: finite });

/** The shape of each stored field; a field that does not have it keeps its default. */
export const WIDGET_READERS: FieldReaders<WidgetFields> = {
  installedWidgets: field(idList),
  enabledWidgets: field(idList),
  favoriteWidgets: field(idList),
  board: field(listOf(readSlot)),
  widgetData: field((v) => (isRecord(v) ? v : undefined)),
};

export const useWidgetStore = create<WidgetState>()(
  persist(
    (set) => ({
      ...initialWidgetFields(),
      installWidget: (id) => set((s) => (s.installedWidgets.includes(id) ? {} : { installedWidgets: [...s.installedWidgets, id] })),
      uninstallWidget: (id) =>
        set((s) => ({
          installedWidgets: s.installedWidgets.filter((w) => w !== id),
          enabledWidgets: s.enabledWidgets.filter((w) => w !== id),
          board: s.board.filter((slot) => slot.widgetId !== id),
        })),
      enableWidget: (id) =>
        set((s) =>
          s.installedWidgets.includes(id) && !s.enabledWidgets.includes(id) ? { enabledWidgets: [...s.enabledWidgets, id] } : {},
        ),
      disableWidget: (id) => set((s) => ({ enabledWidgets: s.enabledWidgets.filter((w) => w !== id) })),
      toggleFavorite: (id) =>
        set((s) => ({
          favoriteWidgets: s.favoriteWidgets.includes(id) ? s.favoriteWidgets.filter((w) => w !== id) : [...s.favoriteWidgets, id],
        })),
      setBoard: (board) => set({ board }),
      reorderBoard: (board) => set({ board }),
      addBoardSlot: (slot) => set((s) => (s.board.some((b) => b.slotId === slot.slotId) ? {} : { board: [...s.board, slot] })),
      removeBoardSlot: (slotId) => set((s) => ({ board: s.board.filter((b) => b.slotId !== slotId) })),
      setWidgetData: (id, value) => set((s) => ({ widgetData: { ...s.widgetData, [id]: value } })),
      clearWidgetData: (id) =>
        set((s) => {
          const widgetData = { ...s.widgetData };
          delete widgetData[id];
          return { widgetData };
        }),
    }),
    persistOptions<WidgetState, WidgetFields>('vesk-widgets', WIDGET_READERS, (s) => pick(s, WIDGET_FIELDS)),
  ),
);

export const widgetStore = useWidgetStore;
