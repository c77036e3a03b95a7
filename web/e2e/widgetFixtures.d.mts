export type Fixture = { body?: unknown; status?: number; headers?: Record<string, string> };
export type FixtureFn = (ask: { path: string; query: URLSearchParams; method: string; body: string }) => Fixture | Promise<Fixture>;
export interface FixtureTarget {
  serve(service: string, pathPrefix: string, fixture: Fixture | FixtureFn): void;
}
export const WALLET: string;
export const ACCOUNT_STORAGE: Record<string, string>;
export const WIDGET_SERVICES: Record<string, string[]>;
export function serveWidgetFixtures(fake: FixtureTarget): void;
