export interface LaunchedTestRelay {
  httpUrl: string;
  wsUrl: string;
  control(path: string, body?: unknown): Promise<any>;
  stop(): Promise<void>;
}

export function launchTestRelay(extraArgs?: string[]): Promise<LaunchedTestRelay>;
