import { useEffect, useRef, useState } from 'react';
import { field, isRecord, NUMERIC, plainButton, readItems, SetAsideNote, useStoredJson, useStripForm, WidgetBody, type PartReader, type WidgetProps } from '../kit';

export interface Card {
  id: string;
  title: string;
  description?: string;
}
export type Column = 'todo' | 'doing' | 'done';
export type Board = Record<Column, Card[]>;

export const COLUMN_CAP = 20;
const COLUMNS: { key: Column; name: string; colour: string }[] = [
  { key: 'todo', name: 'Todo', colour: 'var(--vk-fg-3)' },
  { key: 'doing', name: 'In Progress', colour: 'var(--vk-warn)' },
  { key: 'done', name: 'Done', colour: 'var(--vk-accent)' },
];

const isCard = (v: unknown): v is Card =>
  isRecord(v) && typeof v.id === 'string' && typeof v.title === 'string' && (v.description === undefined || typeof v.description === 'string');
const emptyBoard = (): Board => ({ todo: [], doing: [], done: [] });
const readCards = readItems(isCard);

/** The board card by card: an unreadable card, or column, is kept as `{ <column>: it }`. */
const readBoard: PartReader<Board> = (v) => {
  if (!isRecord(v)) return null;
  const board = emptyBoard();
  const unread: unknown[] = [];
  for (const { key } of COLUMNS) {
    if (v[key] === undefined) continue;
    const cards = readCards(v[key]);
    if (cards === null) unread.push({ [key]: v[key] });
    else {
      board[key] = cards.value;
      unread.push(...cards.unread.map((card) => ({ [key]: card })));
    }
  }
  return { value: board, unread };
};

/** The board after moving a card to the end of another column; unchanged onto its own or a full one. */
export function moveCard(board: Board, cardId: string, to: Column): Board {
  const from = COLUMNS.find((c) => board[c.key].some((x) => x.id === cardId))?.key;
  if (!from || from === to || board[to].length >= COLUMN_CAP) return board;
  const card = board[from].find((x) => x.id === cardId)!;
  return { ...board, [from]: board[from].filter((x) => x.id !== cardId), [to]: [...board[to], card] };
}

// The strip's 60 px tile: each column's count, and the card in hand (the first in progress, else
// the first to do) with a button that moves it on; adding and editing are in the hub.
function StripBoard({ size, board, setAside, onMove }: { size: WidgetProps['size']; board: Board; setAside: number; onMove: (cardId: string, to: Column) => void }) {
  const at = board.doing.length > 0 ? 1 : 0;
  const card = board[COLUMNS[at].key][0];
  const next = COLUMNS[at + 1];
  return (
    <>
      <SetAsideNote count={setAside} />
      <WidgetBody size={size}>
        <div style={{ display: 'flex', gap: 8, fontSize: 10 }}>
          {COLUMNS.map((col) => (
            <span key={col.key} data-column-count={col.key} style={{ color: col.colour, whiteSpace: 'nowrap' }}>
              {col.name.toUpperCase()} <span style={NUMERIC}>{board[col.key].length}</span>
            </span>
          ))}
        </div>
        {card ? (
          <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
            <span data-card-title={card.title} style={{ flex: 1, minWidth: 0, fontSize: 11, color: 'var(--vk-fg-1)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>
              {card.title}
            </span>
            <button
              type="button"
              aria-label={`Move ${card.title} to ${next.name}`}
              title={`Move to ${next.name}`}
              onClick={() => onMove(card.id, next.key)}
              style={{ minHeight: 24, padding: '0 8px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'transparent', color: next.colour, fontSize: 10, cursor: 'pointer', whiteSpace: 'nowrap' }}
            >
              → {next.name}
            </button>
          </div>
        ) : (
          <span style={{ fontSize: 11, color: 'var(--vk-fg-4)' }}>nothing to do</span>
        )}
      </WidgetBody>
    </>
  );
}

export default function KanbanBoard({ id, size }: WidgetProps) {
  const [board, setBoard, , setAside] = useStoredJson<Board>(`vesk-widget-kanban-${id}`, emptyBoard, readBoard, { writeAtMount: true });
  const [drafts, setDrafts] = useState<Record<Column, string>>({ todo: '', doing: '', done: '' });
  const [dragging, setDragging] = useState<{ cardId: string; from: Column } | null>(null);
  const [openCard, setOpenCard] = useState<string | null>(null);
  // A card moved from the keyboard keeps the focus in its new column.
  const [refocus, setRefocus] = useState<string | null>(null);
  const own = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (refocus === null) return;
    [...(own.current?.querySelectorAll<HTMLElement>('[data-card-title]') ?? [])].find((el) => el.dataset.cardTitle === refocus)?.focus();
    setRefocus(null);
  }, [refocus, board]);

  const editCard = (col: Column, cardId: string, f: (c: Card) => Card | null) =>
    setBoard((b) => ({ ...b, [col]: b[col].map((c) => (c.id === cardId ? f(c) : c)).filter((c): c is Card => c !== null) }));

  if (useStripForm()) return <StripBoard size={size} board={board} setAside={setAside} onMove={(cardId, to) => setBoard((b) => moveCard(b, cardId, to))} />;

  return (
    <div ref={own} style={{ display: 'contents' }}>
    <SetAsideNote count={setAside} />
    <WidgetBody size={size} style={{ flexDirection: 'row', gap: 6 }}>
      {COLUMNS.map((col) => {
        const cards = board[col.key];
        const outlined = dragging !== null && dragging.from !== col.key;
        return (
          <div
            key={col.key}
            data-column={col.key}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              const cardId = dragging?.cardId ?? e.dataTransfer.getData('text/plain');
              if (cardId) setBoard((b) => moveCard(b, cardId, col.key));
              setDragging(null);
            }}
            style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 3, padding: 4, borderRadius: 6, background: 'var(--vk-bg-1)', outline: outlined ? '1px dashed var(--vk-line-2)' : 'none' }}
          >
            <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 10, textTransform: 'uppercase', color: col.colour }}>
              <span>{col.name}</span>
              <span style={NUMERIC}>{cards.length}</span>
            </div>
            {cards.length === 0 && <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>empty</div>}
            {cards.map((c) => (
              <div
                key={c.id}
                data-card={c.id}
                draggable
                onDragStart={(e) => {
                  e.dataTransfer.setData('text/plain', c.id);
                  setDragging({ cardId: c.id, from: col.key });
                }}
                onDragEnd={() => setDragging(null)}
                style={{ background: 'var(--vk-bg-2)', borderRadius: 4, padding: '3px 5px', cursor: 'grab' }}
              >
                <div style={{ display: 'flex', gap: 4 }}>
                  <span
                    role="button"
                    tabIndex={0}
                    data-card-title={c.id}
                    title="Enter: details · Alt+← / Alt+→: move to the next column"
                    aria-keyshortcuts="Alt+ArrowLeft Alt+ArrowRight"
                    onClick={() => setOpenCard(openCard === c.id ? null : c.id)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') setOpenCard(openCard === c.id ? null : c.id);
                      const step = e.altKey ? ({ ArrowLeft: -1, ArrowRight: 1 } as Record<string, number>)[e.key] : undefined;
                      if (step === undefined) return;
                      e.preventDefault();
                      e.stopPropagation();
                      const to = COLUMNS[COLUMNS.findIndex((x) => x.key === col.key) + step]?.key;
                      if (!to) return;
                      setBoard((b) => moveCard(b, c.id, to));
                      setRefocus(c.id);
                    }}
                    style={{ flex: 1, minWidth: 0, color: 'var(--vk-fg-1)', overflowWrap: 'anywhere' }}>{c.title}</span>
                  <button type="button" title="Delete" style={plainButton} onClick={() => editCard(col.key, c.id, () => null)}>×</button>
                </div>
                {openCard === c.id && (
                  <textarea
                    aria-label={`description of ${c.title}`}
                    placeholder="add description..."
                    value={c.description ?? ''}
                    onChange={(e) => { const description = e.target.value; editCard(col.key, c.id, (x) => ({ ...x, description })); }}
                    rows={2}
                    style={{ ...field, marginTop: 3, resize: 'none' }}
                  />
                )}
              </div>
            ))}
            <input
              aria-label={`add to ${col.name}`}
              placeholder="+ add"
              value={drafts[col.key]}
              onChange={(e) => { const v = e.target.value; setDrafts((d) => ({ ...d, [col.key]: v })); }}
              onKeyDown={(e) => {
                if (e.key !== 'Enter') return;
                const title = drafts[col.key].trim();
                if (title) setBoard((b) => (b[col.key].length >= COLUMN_CAP ? b : { ...b, [col.key]: [...b[col.key], { id: `card-${Date.now()}`, title }] }));
                setDrafts((d) => ({ ...d, [col.key]: '' }));
              }}
              style={{ ...field, fontSize: 11 }}
            />
          </div>
        );
      })}
    </WidgetBody>
    </div>
  );
}
