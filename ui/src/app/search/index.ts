export { SearchPalette } from "./SearchPalette";
export { closeSearchPalette, isSearchPaletteOpen, openSearchPalette, subscribeSearchPalette } from "./searchPaletteState";
export { isSearchShortcut, useSearchShortcut } from "./useSearchShortcut";
export { openHit } from "./openHit";
export { recentProjectHits } from "./recentProjects";
export { emphasise, GROUP_CAPTION } from "./searchTypes";
export type { SearchGroup, SearchHit, SearchKind } from "./searchTypes";
