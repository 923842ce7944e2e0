import { useEffect } from "react";
import { ConfirmHost } from "../../kit";
import { ColorSettingsDialog } from "../../settings";
import { useDashboardAddress, useRouteSync } from "../../shell/routes";
import { useThemeSync, useUserColors } from "../../shell/theme";
import { useStore } from "../../store";
import { SearchPalette, useSearchShortcut } from "../search";
import { SidebarDialogs } from "../sidebar";
import { AppLayout } from "./AppLayout";
import { installFileDropGuard } from "./fileDropGuard";
import { HydrationFailedScreen, LoadingScreen } from "./StartScreens";
import { Toasts } from "./Toasts";
import { installTouchLongPress } from "./touchLongPress";
import { useLanguageSync } from "./useLanguageSync";
import { usePageStartup } from "./usePageStartup";

/** The application frame: start-up, the screens before hydration, the layout and its overlays. */
export function Frame() {
  useRouteSync();
  usePageStartup();
  useThemeSync();
  useLanguageSync();
  useUserColors();
  useSearchShortcut();
  useEffect(() => installTouchLongPress(), []);
  useEffect(() => installFileDropGuard(), []);

  const hydrated = useStore((s) => s.hydrated);
  const failed = useStore((s) => s.hydrationError);
  const activeView = useStore((s) => s.activeView);
  const activeProjectId = useStore((s) => s.activeProjectId);
  useDashboardAddress(activeView, activeProjectId, hydrated);

  return (
    <>
      {failed ? <HydrationFailedScreen /> : !hydrated ? <LoadingScreen /> : <AppLayout />}
      {hydrated && (
        <>
          <SidebarDialogs />
          <ColorSettingsDialog />
          <SearchPalette />
        </>
      )}
      <ConfirmHost />
      <Toasts />
    </>
  );
}
