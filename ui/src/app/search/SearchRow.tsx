import { FileText, Folder, Hash, LayoutDashboard, SquareCheck, TextSearch } from "lucide-react";
import { useEffect, useRef } from "react";
import { emphasise, type SearchHit } from "./searchTypes";

const ICONS = {
  project: FileText,
  heading: Hash,
  task: SquareCheck,
  text: TextSearch,
  folder: Folder,
} as const;

export interface SearchRowProps {
  hit: SearchHit;
  selected: boolean;
  canvas: boolean;
  onPoint: () => void;
  onOpen: () => void;
}

export function SearchRow({ hit, selected, canvas, onPoint, onOpen }: SearchRowProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (selected) ref.current?.scrollIntoView({ block: "nearest" });
  }, [selected]);
  const Icon = hit.kind === "project" && canvas ? LayoutDashboard : ICONS[hit.kind];
  return (
    <div
      ref={ref}
      role="option"
      aria-selected={selected}
      className={`search-row${selected ? " selected" : ""}`}
      data-testid="search-row"
      data-kind={hit.kind}
      onMouseMove={onPoint}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onOpen}
    >
      <span className="search-row-icon">
        <Icon size={15} />
      </span>
      <span className="search-row-text">
        <span className="search-row-label">
          {emphasise(hit.label, hit.labelRanges).map((part, i) => (part.strong ? <mark key={i}>{part.text}</mark> : <span key={i}>{part.text}</span>))}
        </span>
        {hit.subtitle && <span className="search-row-subtitle">{hit.subtitle}</span>}
      </span>
    </div>
  );
}
