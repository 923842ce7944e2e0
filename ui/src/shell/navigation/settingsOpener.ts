// The settings dialog arrives with its own module; it registers how it opens,
// and the sidebar's settings button calls whatever is registered.

let opener: (() => void) | null = null;

export function registerSettingsOpener(open: (() => void) | null): void {
  opener = open;
}

export function openSettings(): void {
  opener?.();
}
