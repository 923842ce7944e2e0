export function ringColor(ratio: number): string {
  if (ratio < 0.5) return "#ef4444";
  if (ratio < 0.7) return "#f97316";
  if (ratio < 0.9) return "#eab308";
  return "#22c55e";
}

export function ringTooltip(done: number, total: number): string {
  return `${done} / ${total} · ${Math.round((done / total) * 100)}%`;
}

const R = 7;
const C = 2 * Math.PI * R;

/** Done/total as a 16-pixel ring; nothing at all when there are no tasks. */
export function ProgressRing({ done, total }: { done: number; total: number }) {
  if (total <= 0) return null;
  const ratio = done / total;
  return (
    <span className="progress-ring" title={ringTooltip(done, total)}>
      <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true">
        <circle cx={8} cy={8} r={R} fill="none" stroke="var(--ring-track)" strokeWidth={2} />
        {done > 0 && (
          <circle
            cx={8}
            cy={8}
            r={R}
            fill="none"
            stroke={ringColor(ratio)}
            strokeWidth={2}
            strokeDasharray={`${C * ratio} ${C}`}
            strokeLinecap="round"
            transform="rotate(-90 8 8)"
          />
        )}
      </svg>
    </span>
  );
}
