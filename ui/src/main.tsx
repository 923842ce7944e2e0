import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "@fontsource/inter/700.css";
import "./shell/theme/palette.css";
import "./kit/ui.css";
import "./app/frame/frame.css";
import "./app/sidebar/sidebar.css";
import "./app/search/search.css";
import "./kit/popover.css";
import "./views/views.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app";
import { invoke } from "./bridge";
import { startSyncTriggers } from "./sync";

// Focus, connectivity and visibility drive the core's sync triggers.
startSyncTriggers(invoke);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
