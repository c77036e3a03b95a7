// The widgets' readers of outside text, each against a baseline in the same run:
// - the iCal reader on a 5 MB feed of 10,000 events, against splitting the text into lines and
//   finding each ":" (goal: at most 3 times the baseline's time);
// - two news feeds of 20 entries read into items (merged, newest first), against DOMParser alone
//   parsing the same two documents.
//   cd web && npx vitest bench --run bench/widgetFeeds.bench.ts
// vitest prints each one's rate and how many times faster the quicker one is.
import { bench, describe } from 'vitest';
import { parseIcal } from '../src/widgets/logic/ical';
import { parseFeed } from '../src/widgets/modules/RssReader';

const pad = (n: number) => String(n).padStart(2, '0');
const stamp = (i: number) => `2027${pad(1 + (i % 12))}${pad(1 + (i % 28))}T${pad(i % 24)}${pad(i % 60)}00`;
const filler = 'Agenda: quarterly review of the roadmap\\, budget and hiring plans for the next half-year. Dial-in details follow.';

function ics(events: number): string {
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//bench//EN'];
  for (let i = 0; i < events; i += 1) {
    lines.push(
      'BEGIN:VEVENT',
      `UID:event-${i}@example.com`,
      `DTSTAMP:${stamp(i)}Z`,
      i % 10 === 0 ? `DTSTART;VALUE=DATE:${stamp(i).slice(0, 8)}` : `DTSTART;TZID=Europe/Paris:${stamp(i)}`,
      `DTEND;TZID=Europe/Paris:${stamp(i + 1)}`,
      `SUMMARY:Meeting number ${i} with the platform team\\, weekly`,
      `LOCATION:Room ${i % 40}\\, second floor`,
      // Long values come folded, as calendar services send them.
      `DESCRIPTION:${filler.slice(0, 60)}`,
      ` ${filler.slice(60)} ${filler.slice(0, 70)}`,
      ` ${filler.slice(70)}`,
      'STATUS:CONFIRMED',
      'END:VEVENT',
    );
  }
  lines.push('END:VCALENDAR');
  return lines.join('\r\n');
}

const EVENTS = 10_000;
let feed = ics(EVENTS);
// Padded to 5 MB with the descriptions real feeds carry.
for (let extra = 0; feed.length < 5_000_000; extra += 1) feed = feed.replace(/\r\nSTATUS:CONFIRMED/, `\r\nCOMMENT:${filler}${filler}\r\nX-STATUS:CONFIRMED`);
if (parseIcal(feed).length !== EVENTS) throw new Error('the bench feed does not read as 10,000 events');

function linesAndColons(text: string): number {
  let found = 0;
  for (const line of text.split(/\r?\n/)) if (line.indexOf(':') >= 0) found += 1;
  return found;
}

describe(`iCal feed of ${EVENTS.toLocaleString('en-US')} events, ${(feed.length / 1e6).toFixed(1)} MB`, () => {
  bench('parseIcal', () => {
    parseIcal(feed);
  });
  bench('baseline: split into lines, find each ":"', () => {
    linesAndColons(feed);
  });
});

function rss(name: string, hoursOffset: number): string {
  const items = Array.from(
    { length: 20 },
    (_, i) => `<item><title>${name} story ${i}: a headline of usual length about the day's news</title>
<link>https://news.example/${name}/${i}</link><guid>https://news.example/${name}/${i}</guid>
<description>&lt;p&gt;A summary with &lt;b&gt;markup&lt;/b&gt;, a &lt;a href="https://x.example"&gt;link&lt;/a&gt; and an image &lt;img src="https://x.example/i.png"&gt;. ${filler} ${filler}&lt;/p&gt;</description>
<pubDate>${new Date(Date.UTC(2027, 0, 1, 12) - (i * 2 + hoursOffset) * 3_600_000).toUTCString()}</pubDate></item>`,
  );
  return `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>${name}</title><link>https://news.example/</link>${items.join('\n')}</channel></rss>`;
}

const FEEDS = [
  { feed: { name: 'First', url: 'https://news.example/first' }, xml: rss('first', 0) },
  { feed: { name: 'Second', url: 'https://news.example/second' }, xml: rss('second', 1) },
];
if (FEEDS.flatMap((f) => parseFeed(f.xml, f.feed, 0)).length !== 40) throw new Error('the bench feeds do not read as 40 entries');

describe('two news feeds of 20 entries', () => {
  bench('parseFeed, merged newest first', () => {
    FEEDS.flatMap((f) => parseFeed(f.xml, f.feed, 0)).sort((a, b) => b.pubDate - a.pubDate);
  });
  bench('baseline: DOMParser alone', () => {
    for (const f of FEEDS) new DOMParser().parseFromString(f.xml, 'text/xml');
  });
});
