export { callBackend, isDesktopRuntime } from './callBackend';
export { backendApi, AGENT_STREAM_EVENT, type BackendApi } from './backendApi';
export { webFallback } from './webFallback';
export type * from './records';
