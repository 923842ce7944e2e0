/*
 * Binds command names to ProjectStore calls. Each entry pairs an argument schema with a lambda
 * that reads the Json arguments, converts them, calls the store and returns an id, a query result
 * or null. Conversions run before the store call, so an argument rejected here throws CommandError
 * while the store is still untouched. Failures the store itself reports as a Status become
 * CommandError through check(). The lambdas share one raw pointer to the store and keep no state
 * of their own.
 */
#include "app/store/store_commands.h"

#include <algorithm>
#include <limits>

#include "app/shell/time_date_key.h"
#include "app/shell/time_zone.h"
#include "app/store/backup_commands.h"
#include "app/store/store_command_args.h"

namespace velmora::store {

namespace {

using core::ArgSpec;
using core::ArgType;
using core::CommandError;
using core::CommandSpec;

constexpr ArgType kStr = ArgType::kString;
constexpr ArgType kObj = ArgType::kObject;
constexpr ArgType kArr = ArgType::kArray;
constexpr ArgType kBool = ArgType::kBoolean;

ArgSpec req(const char* name, ArgType type) { return ArgSpec{name, type}; }
// The two flags separate "may be null" from "may be left out". A nullable argument has to be
// passed, even if as null, which is why setProjectStatusColors can read it with at(). An opt
// argument can be missing altogether, so its readers test for it first.
ArgSpec nullable(const char* name, ArgType type) { return ArgSpec{name, type, true, true}; }
ArgSpec opt(const char* name, ArgType type) { return ArgSpec{name, type, false, true}; }

// Unwraps the result of an enum parser. The parsers answer an unknown word with nullopt, and
// `what` is the full message the caller sees, so it should list the accepted words and be kept in
// step with the parser.
template <typename E>
E parsed(std::optional<E> value, const std::string& what) {
  if (!value) throw CommandError(what);
  return *value;
}

// For store methods that can refuse a value themselves: the Status message becomes the command's
// error instead of being dropped.
void check(const Status& status) {
  if (!status.ok()) throw CommandError(status.message());
}

// A default-constructed Json is null, so a store call that produced no id answers null rather than
// an empty string.
Json idOrNull(const std::optional<std::string>& id) { return id ? Json(*id) : Json(); }

}  // namespace

void registerStoreCommands(core::CommandRegistry& registry, ProjectStore& store) {
  using namespace args;
  // Captures the registry by reference, which is fine because this helper is used only during
  // registration. The `perform` lambdas handed to it are kept by the registry and must not capture
  // locals by reference.
  auto add = [&registry](const char* name, std::vector<ArgSpec> schema, std::function<Json(const Json&)> perform) {
    registry.add(CommandSpec{name, std::move(schema), std::move(perform)});
  };
  // The command lambdas copy this pointer, so they stay usable after this function has returned,
  // for as long as the store exists.
  ProjectStore* s = &store;
  registerBackupCommands(registry, store);

  // --- queries and lifecycle ---
  add("getSnapshot", {opt("tasks", ArgType::kBoolean)}, [s](const Json& a) {
    const auto tasks = a.find("tasks");
    // Only an explicit false leaves the tasks out; an absent or null argument counts as true.
    const bool withTasks = tasks == a.end() || !tasks->is_boolean() || tasks->get<bool>();
    return stateMirrorJson(s->state(), withTasks);
  });
  add("getAllTasks", {opt("after", kStr), opt("limit", ArgType::kInteger)}, [s](const Json& a) {
    const auto after = a.find("after");
    const auto limit = a.find("limit");
    // An absent or null `after` starts from the first id. The limit is raised to at least 1, so 0
    // or -5 asks for one task, and without a limit the int64 maximum stands in for "no bound".
    return tasksMirrorJson(s->state(), after != a.end() && after->is_string() ? after->get<std::string>() : "",
                           limit != a.end() && limit->is_number() ? std::max<int64_t>(1, limit->get<int64_t>())
                                                                  : std::numeric_limits<int64_t>::max());
  });
  // The explicit Json return type is needed because the lambda returns both nullptr and an object,
  // which would otherwise deduce different types.
  add("getProjectContent", {req("id", kStr)}, [s](const Json& a) -> Json {
    const std::string id = str(a, "id");
    auto docs = s->documents(id);
    // A failed read is an error, while a successful read without documents answers null; callers
    // can thus tell a broken project from an unknown one.
    if (!docs.ok()) throw CommandError("The project could not be read: " + docs.message());
    if (!docs.value()) return nullptr;
    const ProjectDocuments& d = *docs.value();
    // A project without a canvas still gets the "canvas" member, with null as its value.
    return Json{{"content", d.content}, {"canvas", d.canvas.hasValue() ? *d.canvas : Json()}};
  });
  add("getToasts", {}, [s](const Json&) { return s->toasts().toJson(); });
  add("showToast", {req("message", kStr), opt("tone", kStr)}, [s](const Json& a) {
    // A toast without a tone is shown as "error". The tone is not checked against a list here.
    s->toasts().show(str(a, "message"), optStr(a, "tone").value_or("error"));
    return Json();
  });
  add("dismissToast", {req("id", ArgType::kInteger)}, [s](const Json& a) {
    s->toasts().dismiss(a.at("id").get<int64_t>());
    return Json();
  });
  add("hydrate", {}, [s](const Json&) {
    s->hydrate();
    return Json();
  });
  add("applyRemoteSync", {}, [s](const Json&) {
    s->applyRemoteSync();
    return Json();
  });
  add("flushPendingWrites", {}, [s](const Json&) {
    s->flushPendingWrites();
    return Json();
  });
  add("hasPendingWrite", {req("id", kStr)}, [s](const Json& a) { return Json(s->hasPendingWrite(str(a, "id"))); });
  add("initSeedData", {}, [s](const Json&) {
    s->initSeedData();
    return Json();
  });

  // --- projects ---
  add("addProject", {req("name", kStr), opt("kind", kStr)}, [s](const Json& a) {
    // Text is the default when kind is absent or null; a kind that is given but unknown fails
    // before the project is created.
    ProjectKind kind = ProjectKind::kText;
    if (auto k = optStr(a, "kind")) kind = parsed(parseProjectKind(*k), "kind must be text or canvas");
    return Json(s->addProject(str(a, "name"), kind));
  });
  add("addProjectsWithContent", {req("items", kArr), opt("folderName", kStr)}, [s](const Json& a) {
    // contentItems checks the entire list before the store is called, so one bad item means that
    // no project of the batch is added. The answer is null when the store returns no id.
    return idOrNull(s->addProjectsWithContent(contentItems(a, "items"), optStr(a, "folderName")));
  });
  add("renameProject", {req("id", kStr), req("name", kStr)}, [s](const Json& a) {
    s->renameProject(str(a, "id"), str(a, "name"));
    return Json();
  });
  add("deleteProject", {req("id", kStr)}, [s](const Json& a) {
    s->deleteProject(str(a, "id"));
    return Json();
  });
  add("setActiveProject", {nullable("id", kStr)}, [s](const Json& a) {
    // A null id reaches the store as nullopt, meaning that no project is active.
    s->setActiveProject(optStr(a, "id"));
    return Json();
  });
  add("updateProjectContent", {req("id", kStr), req("document", kObj)}, [s](const Json& a) {
    // The schema only asks for an object; the document goes to the store unparsed, and the same
    // holds for the board of updateProjectCanvas.
    s->updateProjectContent(str(a, "id"), a.at("document"));
    return Json();
  });
  add("updateProjectCanvas", {req("id", kStr), req("board", kObj)}, [s](const Json& a) {
    s->updateProjectCanvas(str(a, "id"), a.at("board"));
    return Json();
  });
  add("setProjectTextColor", {req("id", kStr), nullable("color", kStr)}, [s](const Json& a) {
    s->setProjectTextColor(str(a, "id"), optStr(a, "color"));
    return Json();
  });
  add("setProjectFillColor", {req("id", kStr), nullable("color", kStr)}, [s](const Json& a) {
    s->setProjectFillColor(str(a, "id"), optStr(a, "color"));
    return Json();
  });
  add("setProjectStatusColors", {req("id", kStr), nullable("statusColors", kObj)}, [s](const Json& a) {
    const Json& colors = a.at("statusColors");
    // The store method takes an object, so null is turned into {}. It can refuse the colours,
    // hence the check().
    check(s->setProjectStatusColors(str(a, "id"), colors.is_null() ? Json::object() : colors));
    return Json();
  });
  add("ensureDailyNote", {req("dateKey", kStr)}, [s](const Json& a) {
    const std::string key = str(a, "dateKey");
    // Checked before the store call because the key identifies the note: a malformed key must not
    // create one that no calendar day leads to.
    if (!shell::parseDateKey(key)) throw CommandError("dateKey must be a day as YYYY-MM-DD");
    return Json(s->ensureDailyNote(key));
  });

  // --- folders and placement ---
  add("addFolder", {req("name", kStr), opt("parentId", ArgType::kAny)},
      [s](const Json& a) { return Json(s->addFolder(str(a, "name"), strOrNull(a, "parentId"))); });
  add("renameFolder", {req("id", kStr), req("name", kStr)}, [s](const Json& a) {
    s->renameFolder(str(a, "id"), str(a, "name"));
    return Json();
  });
  add("deleteFolder", {req("id", kStr), opt("mode", kStr)}, [s](const Json& a) {
    // Only the exact word "cascade" selects the cascading delete. An absent, null or misspelt
    // mode, such as "Cascade", falls back to detach.
    const bool cascade = optStr(a, "mode").value_or("") == "cascade";
    s->deleteFolder(str(a, "id"), cascade ? FolderDeleteMode::kCascade : FolderDeleteMode::kDetach);
    return Json();
  });
  add("toggleFolder", {req("id", kStr)}, [s](const Json& a) {
    s->toggleFolder(str(a, "id"));
    return Json();
  });
  add("ensureFolderPathOpen", {nullable("folderId", kStr)}, [s](const Json& a) {
    s->ensureFolderPathOpen(optStr(a, "folderId"));
    return Json();
  });
  add("moveProjectToFolder", {req("projectId", kStr), nullable("folderId", kStr)}, [s](const Json& a) {
    s->moveProjectToFolder(str(a, "projectId"), optStr(a, "folderId"));
    return Json();
  });
  add("moveFolderToFolder", {req("id", kStr), nullable("parentId", kStr)}, [s](const Json& a) {
    s->moveFolderToFolder(str(a, "id"), optStr(a, "parentId"));
    return Json();
  });
  add("reorderFolders", {nullable("parentId", kStr), req("orderedIds", kArr)}, [s](const Json& a) {
    // strList throws on the first element that is not a string, so a damaged order is refused as a
    // whole instead of being applied in part.
    s->reorderFolders(optStr(a, "parentId"), strList(a, "orderedIds"));
    return Json();
  });
  add("reorderProjectsInFolder", {nullable("folderId", kStr), req("orderedIds", kArr)}, [s](const Json& a) {
    s->reorderProjectsInFolder(optStr(a, "folderId"), strList(a, "orderedIds"));
    return Json();
  });

  // --- trash ---
  add("restoreProject", {req("id", kStr)}, [s](const Json& a) {
    s->restoreProject(str(a, "id"));
    return Json();
  });
  add("restoreFolder", {req("id", kStr)}, [s](const Json& a) {
    s->restoreFolder(str(a, "id"));
    return Json();
  });
  add("permanentlyDeleteProject", {req("id", kStr)}, [s](const Json& a) {
    s->permanentlyDeleteProject(str(a, "id"));
    return Json();
  });
  add("permanentlyDeleteFolder", {req("id", kStr)}, [s](const Json& a) {
    s->permanentlyDeleteFolder(str(a, "id"));
    return Json();
  });
  add("emptyTrash", {}, [s](const Json&) {
    s->emptyTrash();
    return Json();
  });

  // --- tasks ---
  add("addTask", {req("projectId", kStr), req("taskId", kStr), req("text", kStr), req("markId", kStr)},
      [s](const Json& a) {
        // Both the task id and the mark id come from the caller, so the page can use the same ids
        // in its document. The result is null when the store returns no id.
        return idOrNull(s->addTask(str(a, "projectId"), str(a, "taskId"), str(a, "text"), str(a, "markId")));
      });
  add("toggleTask", {req("projectId", kStr), req("taskId", kStr)}, [s](const Json& a) {
    s->toggleTask(str(a, "projectId"), str(a, "taskId"));
    return Json();
  });
  add("deleteTask", {req("projectId", kStr), req("taskId", kStr)}, [s](const Json& a) {
    s->deleteTask(str(a, "projectId"), str(a, "taskId"));
    return Json();
  });
  add("restoreTask", {req("projectId", kStr), req("task", kObj)}, [s](const Json& a) {
    // The task arrives as a full record and is parsed before the store is called; a malformed one
    // throws and restores nothing.
    s->restoreTask(str(a, "projectId"), task(a, "task"));
    return Json();
  });
  add("updateTaskDetails", {req("projectId", kStr), req("taskId", kStr), req("patch", kObj)}, [s](const Json& a) {
    s->updateTaskDetails(str(a, "projectId"), str(a, "taskId"), patch(a, "patch"));
    return Json();
  });
  add("massUpdateTasks", {req("projectId", kStr), req("taskIds", kArr), req("patch", kObj)}, [s](const Json& a) {
    // One patch is parsed once and applied to the listed tasks. Both the id list and the patch are
    // converted before the call, so an error in either changes no task.
    s->massUpdateTasks(str(a, "projectId"), strList(a, "taskIds"), patch(a, "patch"));
    return Json();
  });
  add("reorderTasks", {req("projectId", kStr), req("orderedIds", kArr)}, [s](const Json& a) {
    s->reorderTasks(str(a, "projectId"), strList(a, "orderedIds"));
    return Json();
  });
  add("moveTaskToProject", {req("fromProjectId", kStr), req("taskId", kStr), req("toProjectId", kStr)},
      [s](const Json& a) {
        s->moveTaskToProject(str(a, "fromProjectId"), str(a, "taskId"), str(a, "toProjectId"));
        return Json();
      });
  add("moveTaskRecordAndAppend",
      {req("fromProjectId", kStr), req("taskId", kStr), req("toProjectId", kStr), req("fragment", kArr)},
      [s](const Json& a) {
        // The fragment is passed on as raw Json; at this point it is only known to be an array.
        s->moveTaskRecordAndAppend(str(a, "fromProjectId"), str(a, "taskId"), str(a, "toProjectId"), a.at("fragment"));
        return Json();
      });
  add("convertTaskToProject", {req("projectId", kStr), req("taskId", kStr)},
      [s](const Json& a) { return idOrNull(s->convertTaskToProject(str(a, "projectId"), str(a, "taskId"))); });
  add("decomposeTask", {req("projectId", kStr), req("parentTaskId", kStr), req("subtasks", kArr)}, [s](const Json& a) {
    // A wrong entry, say a bad priority in the second subtask, fails with "subtasks[1].priority"
    // in its message, and the parent task stays as it was.
    s->decomposeTask(str(a, "projectId"), str(a, "parentTaskId"), subtasks(a, "subtasks"));
    return Json();
  });

  // --- settings ---
  add("setActiveView", {req("view", kStr)}, [s](const Json& a) {
    // The words in the message repeat what parseViewName accepts; a new view needs both changed.
    s->setActiveView(
        parsed(parseViewName(str(a, "view")), "view must be project, dashboard, allTasks, trash or decompose"));
    return Json();
  });
  add("setTheme", {req("theme", kStr)}, [s](const Json& a) {
    s->setTheme(parsed(parseTheme(str(a, "theme")), "theme must be system, dark or light"));
    return Json();
  });
  add("setLanguage", {req("code", kStr)}, [s](const Json& a) {
    const std::string code = str(a, "code");
    // Validated here because setLanguage takes a plain string and returns nothing that could
    // report a refusal.
    if (!isLanguage(code)) throw CommandError("code must be \"\", en or ru");
    s->setLanguage(code);
    return Json();
  });
  add("setTimezone", {req("zone", kStr)}, [s](const Json& a) {
    const std::string zone = str(a, "zone");
    // An empty zone skips the lookup and is stored as given; another value has to be known to the
    // time zone code.
    if (!zone.empty() && !shell::isKnownTimeZone(zone)) throw CommandError("unknown time zone: " + zone);
    s->setTimezone(zone);
    return Json();
  });
  // Table row for setters that differ only in name and member function. A new boolean setting
  // needs one more row in the loop below, and its command takes the argument "value".
  struct BoolSetter {
    const char* name;
    void (ProjectStore::*set)(bool);
  };
  for (BoolSetter b : {BoolSetter{"setTaskPanelCollapsed", &ProjectStore::setTaskPanelCollapsed},
                       BoolSetter{"setShowTaskContext", &ProjectStore::setShowTaskContext},
                       BoolSetter{"setPushEnabled", &ProjectStore::setPushEnabled},
                       BoolSetter{"setCanvasSnap", &ProjectStore::setCanvasSnap}}) {
    // The init-capture copies the member pointer, since the loop variable is gone by the time the
    // command runs.
    add(b.name, {req("value", kBool)}, [s, set = b.set](const Json& a) {
      (s->*set)(a.at("value").get<bool>());
      return Json();
    });
  }
  // The same table for setters that take a partial record. They return a Status because only the
  // store knows which members and types a patch may have.
  struct PatchSetter {
    const char* name;
    Status (ProjectStore::*set)(const Json&);
  };
  for (PatchSetter p : {PatchSetter{"setNotificationSettings", &ProjectStore::setNotificationSettings},
                        PatchSetter{"setMcpSettings", &ProjectStore::setMcpSettings},
                        PatchSetter{"setAllTasksViewSettings", &ProjectStore::setAllTasksViewSettings},
                        PatchSetter{"setColors", &ProjectStore::setColors}}) {
    add(p.name, {req("patch", kObj)}, [s, set = p.set](const Json& a) {
      // Without check() a refused patch would look like a success to the caller, as both paths
      // would return null.
      check((s->*set)(a.at("patch")));
      return Json();
    });
  }
  add("setOnboardingDone", {req("tour", kStr)}, [s](const Json& a) {
    // The tour name is passed through without a check against known tours.
    s->setOnboardingDone(str(a, "tour"));
    return Json();
  });
}

}  // namespace velmora::store
