import { useAppInfo } from "./useAppInfo";

export function App() {
  const state = useAppInfo();
  return (
    <main className="start" data-phase={state.phase}>
      <div className="start-card">
        <img className="start-logo" src="/favicon.svg" alt="" width={56} height={56} />
        <h1>Velmora</h1>
        {state.phase === "connecting" && <p className="muted">Starting…</p>}
        {state.phase === "ready" && (
          <>
            <p className="muted">{state.info.description}</p>
            <p className="version" data-testid="version">
              Version {state.info.version}
            </p>
          </>
        )}
        {state.phase === "failed" && (
          <p className="error" role="alert">
            {state.error}
          </p>
        )}
      </div>
    </main>
  );
}
