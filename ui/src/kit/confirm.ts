// A yes/no question asked in a modal, answered through a promise. The frame
// mounts one ConfirmHost that draws the open question.

export interface PendingConfirm {
  message: string;
  answer: (yes: boolean) => void;
}

let current: PendingConfirm | null = null;
const listeners = new Set<() => void>();

function set(next: PendingConfirm | null): void {
  current = next;
  for (const l of [...listeners]) l();
}

export function askConfirm(message: string): Promise<boolean> {
  current?.answer(false);
  return new Promise((resolve) => {
    set({
      message,
      answer: (yes) => {
        set(null);
        resolve(yes);
      },
    });
  });
}

export function getPendingConfirm(): PendingConfirm | null {
  return current;
}

export function subscribeConfirm(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
