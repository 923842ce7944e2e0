// Open modals stack; only the top-most one answers keys. Each modal pushes a
// token when it opens and removes it when it closes.

const stack: symbol[] = [];

export function pushModal(): symbol {
  const token = Symbol("modal");
  stack.push(token);
  return token;
}

export function removeModal(token: symbol): void {
  const at = stack.indexOf(token);
  if (at >= 0) stack.splice(at, 1);
}

export function isTopModal(token: symbol): boolean {
  return stack.length > 0 && stack[stack.length - 1] === token;
}

export function openModalCount(): number {
  return stack.length;
}
