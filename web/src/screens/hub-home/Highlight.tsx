/** `text` with the first case-insensitive occurrence of the trimmed `query` marked. */
export function Highlight({ text, query }: { text: string; query: string }) {
  const q = query.trim();
  const at = q === '' ? -1 : text.toLowerCase().indexOf(q.toLowerCase());
  if (at < 0) return <>{text}</>;
  return (
    <>
      {text.slice(0, at)}
      <mark style={{ color: 'var(--vk-accent)', background: 'var(--vk-accent-soft)', borderRadius: 3, padding: '0 1px' }}>
        {text.slice(at, at + q.length)}
      </mark>
      {text.slice(at + q.length)}
    </>
  );
}
