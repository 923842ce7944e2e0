// Base services every floor above may use: language, time, theme, routes,
// navigation and the store actions. Nothing here imports a widget or a view.
export * from "./actions";
export * from "./i18n";
export * from "./navigation";
export * from "./routes";
export * from "./theme";
export * from "./time";
