import { Icon } from '../../components/Icon';
import { parseMessageText } from './messageText';
import { useCopy } from './useCopy';
import { bidiParts } from '../../components/BidiText';

function CodeBlock({ code }: { code: string }) {
  const [copied, copy] = useCopy();
  return (
    <div className="vesk-code-block">
      <button type="button" className="vesk-code-block__copy" aria-label="Copy code" onClick={() => copy(code)} data-copied={copied ? 'true' : undefined}>
        {copied ? (
          <>
            <Icon name="check" size={12} /> Copied
          </>
        ) : (
          <>
            <Icon name="copy" size={12} /> Copy
          </>
        )}
      </button>
      <pre>
        <code>{bidiParts(code)}</code>
      </pre>
    </div>
  );
}

/** A message text with fenced code blocks and inline code; the rest is plain text. */
export function MessageText({ text }: { text: string }) {
  return (
    <div className="vesk-msg-text">
      {parseMessageText(text).map((part, i) =>
        part.kind === 'code-block' ? (
          <CodeBlock key={i} code={part.code} />
        ) : part.kind === 'inline-code' ? (
          <code key={i} className="vesk-inline-code">
            {bidiParts(part.text)}
          </code>
        ) : (
          <span key={i}>{bidiParts(part.text)}</span>
        ),
      )}
    </div>
  );
}
