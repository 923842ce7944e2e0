import { Details, DetailsContent, DetailsSummary } from "@tiptap/extension-details";

/** Toggle blocks keep their open state in the document, so opening one is an ordinary edit. */
export const DetailsNode = Details.configure({
  persist: true,
  openWithoutDelay: true,
  HTMLAttributes: { class: "editor-details" },
});
export const DetailsSummaryNode = DetailsSummary;
export const DetailsContentNode = DetailsContent;
