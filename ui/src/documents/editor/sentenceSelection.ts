import type { EditorState } from "@tiptap/pm/state";

const ENDS = ".!?";

/**
 * The selection widened to whole sentences (ends: . ! ?), or null when an
 * end of the selection is not inside a textblock. Offsets count characters
 * of the block's text; inline leaves count as one position and no text.
 */
export function sentenceRange(state: EditorState): { from: number; to: number } | null {
  const { $from, $to } = state.selection;
  if (!$from.parent.isTextblock || !$to.parent.isTextblock) return null;

  const startText = blockText($from.parent);
  let start = 0;
  for (let i = $from.parentOffset - 1; i >= 0; i--) {
    if (ENDS.includes(startText[i]!)) {
      start = i + 1;
      break;
    }
  }
  while (start < $from.parentOffset && /\s/.test(startText[start] ?? "")) start++;

  const endText = blockText($to.parent);
  let ownStart = 0;
  if ($to.parent === $from.parent && $to.start() === $from.start()) ownStart = start;
  else {
    for (let i = $to.parentOffset - 1; i >= 0; i--) if (ENDS.includes(endText[i]!)) { ownStart = i + 1; break; }
  }
  let end = endText.length;
  for (let i = Math.max(ownStart, $to.parentOffset - 1); i < endText.length; i++) {
    if (ENDS.includes(endText[i]!)) {
      end = i + 1;
      break;
    }
  }
  return { from: $from.start() + start, to: $to.start() + end };
}

/** The block's content with one placeholder character per inline leaf, so offsets match positions. */
function blockText(node: EditorState["doc"]): string {
  let text = "";
  node.forEach((child) => {
    text += child.isText ? child.text : "\ufffc";
  });
  return text;
}
