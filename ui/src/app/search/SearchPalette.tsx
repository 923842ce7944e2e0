import { Search } from "lucide-react";
import { useMemo, useRef, useState, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";
import { useModalBehaviour } from "../../kit";
import { useT } from "../../shell/i18n";
import { useStore } from "../../store";
import { openHit } from "./openHit";
import { closeSearchPalette, isSearchPaletteOpen, subscribeSearchPalette } from "./searchPaletteState";
import { SearchRow } from "./SearchRow";
import { GROUP_CAPTION, type SearchHit } from "./searchTypes";
import { useSearchKeys } from "./useSearchKeys";
import { useSearchResults } from "./useSearchResults";

export function SearchPalette() {
  const open = useSyncExternalStore(subscribeSearchPalette, isSearchPaletteOpen);
  // Mounted afresh on each opening, so the query starts empty.
  return open ? <SearchPanel /> : null;
}

function SearchPanel() {
  const { t } = useT();
  const panel = useRef<HTMLDivElement>(null);
  const [query, setQuery] = useState("");
  const groups = useSearchResults(query);
  const canvasIds = useStore((s) => s.projects);
  const canvas = useMemo(() => new Set(canvasIds.filter((p) => p.kind === "canvas").map((p) => p.id)), [canvasIds]);
  const rows = useMemo(() => groups.flatMap((g) => g.hits), [groups]);
  useModalBehaviour(panel, closeSearchPalette);

  const open = (hit: SearchHit | undefined) => {
    if (!hit) return;
    openHit(hit);
    closeSearchPalette();
  };
  const keys = useSearchKeys(rows.length, query, (i) => open(rows[i]));

  let index = 0;
  return createPortal(
    <div className="search-backdrop" onMouseDown={(e) => e.target === e.currentTarget && closeSearchPalette()}>
      <div ref={panel} className="search-palette" role="dialog" aria-modal="true" aria-label={t("nav.search")} data-testid="search-palette">
        <div className="search-input-row">
          <Search size={16} />
          <input
            className="search-input"
            data-autofocus
            value={query}
            placeholder={t("search.placeholder")}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={keys.onKeyDown}
            role="combobox"
            aria-expanded="true"
            aria-controls="search-results"
          />
        </div>
        <div className="search-results" id="search-results" role="listbox">
          {rows.length === 0 && <div className="search-empty">{t("search.empty")}</div>}
          {groups.map((group) => (
            <div key={group.kind} className="search-group" role="group" aria-label={t(GROUP_CAPTION[group.kind])}>
              <div className="search-group-caption">{t(GROUP_CAPTION[group.kind])}</div>
              {group.hits.map((hit) => {
                const at = index++;
                return (
                  <SearchRow
                    key={hit.key}
                    hit={hit}
                    canvas={!!hit.projectId && canvas.has(hit.projectId) && hit.kind === "project"}
                    selected={at === keys.selected}
                    onPoint={() => at !== keys.selected && keys.select(at)}
                    onOpen={() => open(hit)}
                  />
                );
              })}
            </div>
          ))}
        </div>
        <div className="search-footer">
          <span>
            <kbd>↑</kbd>
            <kbd>↓</kbd> {t("search.navigate")}
          </span>
          <span>
            <kbd>↵</kbd> {t("search.open")}
          </span>
          <span>
            <kbd>esc</kbd> {t("search.close")}
          </span>
        </div>
      </div>
    </div>,
    document.body,
  );
}
