import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "@fontsource/inter/700.css";
import "./shell/theme/palette.css";
import "./shell/ui/ui.css";
import "./shell/frame/frame.css";
import "./shell/sidebar/sidebar.css";
import "./shell/search/search.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { invoke } from "./bridge";
import { startSyncTriggers } from "./sync";

// Focus, connectivity and visibility drive the core's sync triggers.
startSyncTriggers(invoke);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
