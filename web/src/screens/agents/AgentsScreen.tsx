// The front end's own agent preferences (model families, concurrency) and the recorded runs.
// Nothing here reaches the back end: it edits the settings store only.
import { useState } from 'react';
import { Icon } from '../../components/Icon';
import { SectionHeader } from '../../components/SectionHeader';
import type { SettingsNavigate } from '../../frame/nav';
import { useSettingsStore } from '../../stores';
import { useAgentRunStore, type AgentRunRecord } from '../../stores/agentRunStore';
import { AGENT_MODELS, MAX_CONCURRENT, MIN_CONCURRENT, ageText, durationText, statusColour, type AgentModel } from './agentFormats';
import './agents.css';

export interface AgentsScreenProps {
  onNavigate: SettingsNavigate;
}

function ModelRow({ model, on, onToggle }: { model: AgentModel; on: boolean; onToggle(): void }) {
  return (
    <div className={`vk-ag-box vk-ag-model${on ? ' is-on' : ''}`} data-testid={`agent-model-${model.id}`}>
      <span className="vk-ag-model__dot" aria-hidden="true" />
      <span className="vk-ag-model__text">
        <span className="vk-ag-model__name">
          {model.name}
          <span className="vk-ag-pill">{model.local ? 'Local' : 'API'}</span>
        </span>
        <span className="vk-ag-model__desc">{model.description}</span>
      </span>
      <button type="button" role="switch" aria-checked={on} aria-label={model.name} className="vk-ag-switch" onClick={onToggle}>
        <span className="vk-ag-switch__knob" />
      </button>
    </div>
  );
}

function RunRow({ run, now }: { run: AgentRunRecord; now: number }) {
  const colour = statusColour(run.status);
  return (
    <li className="vk-ag-run">
      <span className="vk-ag-run__dot" style={{ background: colour }} aria-hidden="true" />
      <span className="vk-ag-run__text">
        <span className="vk-ag-run__prompt">{run.prompt}</span>
        <span className="vk-ag-run__meta">
          {run.model} · {durationText(run.durationMs)} · {ageText(run.at, now)}
        </span>
      </span>
      <span className="vk-ag-run__status" style={{ color: colour, background: `color-mix(in srgb, ${colour} 8%, transparent)` }}>
        {run.status.toUpperCase()}
      </span>
    </li>
  );
}

export function AgentsScreen({ onNavigate }: AgentsScreenProps) {
  const agentConfig = useSettingsStore((s) => s.agentConfig);
  const setAgentConfig = useSettingsStore((s) => s.setAgentConfig);
  const enableModel = useSettingsStore((s) => s.enableModel);
  const disableModel = useSettingsStore((s) => s.disableModel);
  const runs = useAgentRunStore((s) => s.runs);
  const [historyOpen, setHistoryOpen] = useState(true);
  const { enabledModels, maxConcurrent } = agentConfig;
  const now = Date.now();

  return (
    <div className="cyber-scroll vk-ag" data-testid="agents-screen">
      <div className="vk-ag-header">
        <button type="button" className="vk-ag-back" aria-label="Back" onClick={() => onNavigate('settings-home')}>
          <Icon name="back" size={20} />
        </button>
        <h2 className="vk-ag-title">AI Agents</h2>
        <span className="vk-ag-active">{enabledModels.length} ACTIVE</span>
      </div>

      <div className="vk-ag-section">
        <SectionHeader label="CONFIGURATION" />
      </div>
      <div className="vk-ag-box vk-ag-concurrency">
        <span className="vk-ag-concurrency__text">
          <span className="vk-ag-concurrency__title">Max Concurrent Runs</span>
          <span className="vk-ag-concurrency__sub">Parallel agent executions</span>
        </span>
        <button
          type="button"
          className="vk-ag-step"
          aria-label="Fewer concurrent runs"
          onClick={() => setAgentConfig({ maxConcurrent: Math.max(MIN_CONCURRENT, maxConcurrent - 1) })}
        >
          -
        </button>
        <span className="vk-ag-concurrency__value" aria-live="polite">
          {maxConcurrent}
        </span>
        <button
          type="button"
          className="vk-ag-step"
          aria-label="More concurrent runs"
          onClick={() => setAgentConfig({ maxConcurrent: Math.min(MAX_CONCURRENT, maxConcurrent + 1) })}
        >
          +
        </button>
      </div>

      <div className="vk-ag-section">
        <SectionHeader label="MODELS" />
      </div>
      <div className="vk-ag-models">
        {AGENT_MODELS.map((model) => {
          const on = enabledModels.includes(model.id);
          return <ModelRow key={model.id} model={model} on={on} onToggle={() => (on ? disableModel(model.id) : enableModel(model.id))} />;
        })}
      </div>

      <button type="button" className="vk-ag-history" aria-expanded={historyOpen} onClick={() => setHistoryOpen((o) => !o)}>
        <span>RUN HISTORY</span>
        <span className={`vk-ag-history__chevron${historyOpen ? ' is-open' : ''}`} aria-hidden="true">
          ›
        </span>
      </button>
      {historyOpen &&
        (runs.length === 0 ? (
          <p className="vk-ag-empty">No agent runs yet — message an AI chat to see real run history here.</p>
        ) : (
          <ul className="vk-ag-runs">
            {runs.slice(0, 30).map((run) => (
              <RunRow key={run.id} run={run} now={now} />
            ))}
          </ul>
        ))}
    </div>
  );
}

export default AgentsScreen;
