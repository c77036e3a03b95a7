// The message area as one flat list of items (date dividers, time lines, message rows), so a
// long thread can be drawn a window at a time.
import type { MessageRecord } from '../../stores';
import { dividerBefore, groupPosition, type GroupPosition, type MessageGroup } from './threadModel';

export type ThreadItem =
  | { kind: 'date'; key: string; label: string }
  | { kind: 'time'; key: string; label: string }
  | { kind: 'message'; key: string; message: MessageRecord; position: GroupPosition; leads: boolean; groupStart: boolean; groupEnd: boolean };

export function threadItems(groups: readonly MessageGroup[], now: number): ThreadItem[] {
  const items: ThreadItem[] = [];
  groups.forEach((group, gi) => {
    const divider = dividerBefore(groups, gi, now);
    const first = group.messages[0].messageId;
    if (divider) items.push({ ...divider, key: `${divider.kind}:${first}` });
    const size = group.messages.length;
    group.messages.forEach((message, i) => {
      items.push({
        kind: 'message',
        key: message.messageId,
        message,
        position: groupPosition(i, size),
        leads: i === 0,
        groupStart: i === 0,
        groupEnd: i === size - 1,
      });
    });
  });
  return items;
}
