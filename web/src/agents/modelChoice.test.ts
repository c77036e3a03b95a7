import { describe, expect, it } from 'vitest';
import { findModelByCandidates, MODEL_CANDIDATES, pickModelFamily, resolveModelFamily } from './modelChoice';
import { normalizeAgentKey, parseAgentCommand } from './agentCommand';

describe('pickModelFamily', () => {
  it.each([
    ['Please debug this', 'qwen3-coder'],
    ['btc funding rates', 'llama-plutus'],
    ['A method for the meeting', 'llama-plutus'], // "method" holds "eth"
    ['latest news', 'qwen3-coder'], // "latest" holds "test"
    ['refactor my BTC position', 'qwen3-coder'], // both tables: the coder words win
    ['Good morning', 'llama'],
  ])('%s -> %s', (text, family) => expect(pickModelFamily(text)).toBe(family));
});

describe('resolveModelFamily', () => {
  it.each([
    [['llama3.2:latest', 'llama-plutus:latest'], 'llama', { model: 'llama-plutus:latest' }],
    [['llama3.2:latest', 'llama-plutus:latest'], 'llama-plutus', { model: 'llama-plutus:latest' }],
    [['Llama3.1:8B'], 'llama', { model: 'Llama3.1:8B' }],
    [['Llama3.1:8B'], 'qwen3-coder', { model: 'Llama3.1:8B', warning: 'qwen3-coder not found, falling back to llama.' }],
    [[], 'llama', { model: 'llama' }],
    [[], 'qwen3-coder', { model: 'llama', warning: 'qwen3-coder not found, falling back to llama.' }],
    [[], 'llama-plutus', { model: 'llama', warning: 'llama-plutus not found, falling back to llama.' }],
    [['mistral', 'qwen2.5-coder:7b', 'QWEN3:14b'], 'qwen3-coder', { model: 'QWEN3:14b' }],
    [['llama3.2'], 'something-else', { model: 'llama3.2' }],
  ] as const)('%j %s', (models, family, choice) => expect(resolveModelFamily(family, models)).toEqual(choice));

  it('prefers an exact name to a tagged one, and needs a separator after the candidate', () => {
    expect(findModelByCandidates(['llama:7b', 'Llama'], ['llama'])).toBe('Llama');
    expect(findModelByCandidates(['llamafile', 'plutusx'], MODEL_CANDIDATES['llama-plutus'])).toBeUndefined();
    expect(findModelByCandidates(['llama2.7'], MODEL_CANDIDATES.llama)).toBe('llama2.7');
  });
});

describe('parseAgentCommand', () => {
  it.each([
    ['/agent run devin "fix it"', { type: 'run', agent: 'devin', input: 'fix it' }],
    ['  /AGENT  RUN  Code_Assistant  "say "hi"\nand bye"  ', { type: 'run', agent: 'Code_Assistant', input: 'say "hi"\nand bye' }],
    ['/agent summarize the last week', { type: 'summarize', scope: 'the last week' }],
    ['/agent voice "read this"', { type: 'voice', input: 'read this' }],
    ['/agent orchestrate "plan\nthe release"', { type: 'orchestrate', input: 'plan\nthe release' }],
  ])('%j', (text, command) => expect(parseAgentCommand(text)).toEqual(command));

  it.each([
    ['/agent run devin', 'missing-input', 'Use quoted input: /agent run <agent> "..."'],
    ['/agent run devin fix it', 'missing-input', 'Use quoted input: /agent run <agent> "..."'],
    ['/agent run devin ""', 'missing-input', 'Use quoted input: /agent run <agent> "..."'],
    ['/agent run', 'missing-agent-name', 'Missing agent name in /agent run command.'],
    ['/agent runner x', 'invalid-format', 'Unrecognized /agent command format.'],
    ['/agent voice read this', 'invalid-format', 'Unrecognized /agent command format.'],
    ['/agent', 'invalid-format', 'Unrecognized /agent command format.'],
  ])('%j is refused with %s', (text, code, message) =>
    expect(parseAgentCommand(text)).toEqual({ code, message, raw: text }),
  );

  it.each([
    ['Code_Assistant', 'codeassistant'],
    ['devin-ai', 'devinai'],
    [' Secure Note_Writer ', 'securenotewriter'],
  ])('normalizeAgentKey(%j) = %j', (name, key) => expect(normalizeAgentKey(name)).toBe(key));
});
