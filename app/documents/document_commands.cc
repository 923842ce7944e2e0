/*
 * Adds the page's document commands to a registry, turning JSON arguments into calls on the image
 * store, the Markdown reader and the Markdown export. The picture commands depend on store
 * callbacks that may run after the handler has returned, while the other two finish their answer
 * before returning. Which commands exist depends on what the context supplies at registration.
 */
#include "app/documents/document_commands.h"

#include <iostream>
#include <memory>
#include <utility>

#include "app/documents/image_ref.h"
#include "app/documents/markdown_export.h"
#include "app/documents/markdown_reader.h"

namespace velmora::documents {

namespace {

using core::ArgType;
using core::CommandError;
using core::CommandSpec;

void addPictureCommands(core::CommandRegistry& registry, ImageStore& images, core::EventBus* events) {
  // Answers once the row is written: a picture the page shows is one a
  // restart will find. A failed write reaches the page as the error.
  CommandSpec store;
  store.name = "storeImage";
  store.args = {{"dataUrl", ArgType::kString}};
  store.performAsync = [&images](const Json& args, CommandSpec::Reply reply) {
    const std::string& dataUrl = args.at("dataUrl").get_ref<const std::string&>();
    if (!dataUrl.starts_with("data:")) {
      reply(core::InvokeResult::failure("dataUrl is not a data URL"));
      return;
    }
    // The callback holds its own copy of reply, because the handler's parameter may be gone by the
    // time the write finishes.
    images.storeImage(dataUrl, [reply](Result<std::string> done) {
      if (!done.ok()) {
        std::cerr << "[imageStore] storeImage failed: " << done.message() << '\n';
        reply(core::InvokeResult::failure(done.message()));
        return;
      }
      reply(core::InvokeResult::success(Json{{"hash", done.value()}, {"ref", imageRefFromHash(done.value())}}));
    });
  };
  registry.add(std::move(store));

  registry.add(CommandSpec{
      "resolveImage",
      {{"ref", ArgType::kString}},
      [&images, events](const Json& args) -> Json {
        auto hash = hashFromImageRef(std::string_view(args.at("ref").get_ref<const std::string&>()));
        if (!hash) throw CommandError("ref is not a picture reference");
        // Shared by handler and callback, since loadImage may call back before it returns or
        // later, when the handler's locals no longer exist. The bool has no locking, so both must
        // run on the same thread.
        auto answer = std::make_shared<std::optional<Json>>();
        auto returned = std::make_shared<bool>(false);
        images.loadImage(*hash, [answer, returned, events, hash = *hash](std::optional<std::string> data) {
          Json value = data ? Json(*data) : Json("");
          if (!*returned) {
            *answer = std::move(value);
          } else if (events != nullptr) {
            events->emit("image:loaded", Json{{"hash", hash}, {"dataUrl", value}});
          }
        });
        *returned = true;
        // An empty optional means the callback has not run yet, so the page gets null; a picture
        // that was not found has already become an empty string.
        return *answer ? **answer : Json(nullptr);
      }});
}

}  // namespace

void registerDocumentCommands(core::CommandRegistry& registry, DocumentCommandContext context) {
  if (context.images != nullptr) addPictureCommands(registry, *context.images, context.events);

  registry.add(CommandSpec{"markdownToPmHtml",
                           {{"text", ArgType::kString}},
                           [](const Json& args) -> Json {
                             std::string html = markdownToPmHtml(args.at("text").get_ref<const std::string&>());
                             // Counted before the result object is built, because html is moved
                             // into it.
                             int count = countTopLevelElements(html);
                             return Json{{"html", std::move(html)}, {"count", count}};
                           }});

  if (context.findProject) {
    // findProject is copied into the handler, as the context parameter ends with this call.
    registry.add(CommandSpec{"exportProjectMarkdown",
                             {{"id", ArgType::kString}},
                             [find = context.findProject](const Json& args) -> Json {
                               auto project = find(args.at("id").get<std::string>());
                               if (!project) throw CommandError("no project with that id");
                               MarkdownExport out = exportProjectMarkdown(*project);
                               return Json{{"text", std::move(out.text)}, {"fileName", std::move(out.fileName)}};
                             }});
  }
}

}  // namespace velmora::documents
