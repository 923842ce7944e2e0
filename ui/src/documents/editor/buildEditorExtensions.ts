import type { AnyExtension, Editor } from "@tiptap/core";
import Blockquote from "@tiptap/extension-blockquote";
import CodeBlock from "@tiptap/extension-code-block";
import Document from "@tiptap/extension-document";
import HardBreak from "@tiptap/extension-hard-break";
import Heading from "@tiptap/extension-heading";
import HorizontalRule from "@tiptap/extension-horizontal-rule";
import { BulletList, ListItem, ListKeymap, OrderedList, TaskItem, TaskList } from "@tiptap/extension-list";
import Paragraph from "@tiptap/extension-paragraph";
import { Table, TableRow } from "@tiptap/extension-table";
import Text from "@tiptap/extension-text";
import { Dropcursor, Gapcursor, TrailingNode, UndoRedo } from "@tiptap/extensions";
import { Callout } from "../schema/callout";
import { DetailsContentNode, DetailsNode, DetailsSummaryNode } from "../schema/details";
import { Image } from "../schema/image";
import { BoldMark, CodeMark, HighlightMark, ItalicMark, LinkMark, StrikeMark, TextColor, TextStyleMark, UnderlineMark } from "../schema/marks";
import { TableCellNode, TableHeaderNode } from "../schema/tableCells";
import { TaskHighlight } from "../schema/taskHighlight";
import { TaskMention } from "../schema/taskMention";
import { EnterInTask } from "../tasks/enterInTask";
import { TaskHighlightHeal } from "../tasks/healPlugin";
import { TaskHighlightPaste, type PasteContext } from "../tasks/pastePlugin";
import { TaskInputMode } from "../tasks/taskInputMode";
import { calloutNodeView } from "./calloutView";
import { ColorBreakOnEnter } from "./colorBreak";
import { imageNodeView } from "./imageView";
import { mentionNodeView } from "./mentionView";
import { Placeholders } from "./placeholders";
import { ProgramShortcuts, type ProgramShortcutsOptions } from "./programShortcuts";

export interface EditorCallbacks {
  openImagePicker(): void;
  openLinkDialog(editor: Editor, range: { from: number; to: number } | null): void;
  onCreateTask(taskId: string, markId: string, text: string): void;
  /** The page's store access for the paste rule; without it pasted highlights become plain text. */
  pasteContext?: PasteContext;
  shortcuts?: Partial<ProgramShortcutsOptions>;
  /** Draw pictures, callouts and mentions with their interactive views (the page does; readers of HTML do not). */
  nodeViews?: boolean;
  /** Extensions added by later features (slash menu, mention suggestions). */
  extra?: AnyExtension[];
}

/** The editor's schema and behaviour: every node and mark of the document model plus the editing rules. */
export function buildEditorExtensions(callbacks: EditorCallbacks): AnyExtension[] {
  const views = callbacks.nodeViews ?? false;
  return [
    Document,
    Paragraph,
    Text,
    Heading.configure({ levels: [1, 2, 3, 4, 5, 6] }),
    Blockquote,
    BulletList,
    OrderedList,
    ListItem,
    TaskList,
    TaskItem.configure({ nested: true }),
    ListKeymap,
    CodeBlock,
    HorizontalRule,
    HardBreak,
    views ? Image.extend({ addNodeView: () => imageNodeView }) : Image,
    DetailsNode,
    DetailsSummaryNode,
    DetailsContentNode,
    views ? Callout.extend({ addNodeView: () => calloutNodeView }) : Callout,
    Table.configure({ resizable: views, cellMinWidth: 24, lastColumnResizable: true }),
    TableRow,
    TableHeaderNode,
    TableCellNode,
    views ? TaskMention.extend({ addNodeView: () => mentionNodeView }) : TaskMention,

    TaskHighlight,
    LinkMark,
    TextStyleMark,
    TextColor,
    BoldMark,
    ItalicMark,
    StrikeMark,
    CodeMark,
    HighlightMark,
    UnderlineMark,

    UndoRedo.configure({ depth: 100, newGroupDelay: 500 }),
    Dropcursor,
    Gapcursor,
    TrailingNode.configure({ node: "paragraph" }),
    Placeholders,
    ColorBreakOnEnter,
    TaskInputMode.configure({ onCreateTask: callbacks.onCreateTask }),
    EnterInTask,
    TaskHighlightHeal,
    TaskHighlightPaste.configure({ context: callbacks.pasteContext ?? null }),
    ProgramShortcuts.configure({
      openLinkDialog: (editor: Editor) => callbacks.openLinkDialog(editor, null),
      ...callbacks.shortcuts,
    }),
    ...(callbacks.extra ?? []),
  ];
}
