// Commands the page uses for documents: storing and resolving pictures,
// Markdown → editor HTML for an import at the caret, and a project's Markdown
// export. They run on the core thread like every command.
//
//   storeImage {dataUrl}            → {hash, ref} once the row is written; an
//                                     error when it is not a data URL or the
//                                     write failed (logged "[imageStore] …")
//   resolveImage {ref}              → the data URL, "" when there is no such
//                                     picture, or null while the read is in
//                                     flight; the event "image:loaded"
//                                     {hash, dataUrl ("" for none)} follows then
//   markdownToPmHtml {text}         → {html, count}: count = top-level elements
//   exportProjectMarkdown {id}      → {text, fileName}; error for an unknown id
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/command_registry.h"
#include "app/core/event_bus.h"
#include "app/documents/image_store.h"
#include "app/records/project.h"

namespace velmora::documents {

struct DocumentCommandContext {
  ImageStore* images = nullptr;      // picture commands are registered when set
  core::EventBus* events = nullptr;  // for "image:loaded"; may be null
  // The project with that id (live or trashed), with its content.
  std::function<std::optional<store::Project>(const std::string& id)> findProject;
};

// REQUIRES: none of the command names is registered yet. Everything the
// context points at must outlive the registry.
void registerDocumentCommands(core::CommandRegistry& registry, DocumentCommandContext context);

}  // namespace velmora::documents
