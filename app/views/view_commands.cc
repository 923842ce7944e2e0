/*
 * Registers the task queries as commands that read the store when they run and turn the results
 * into JSON. The bucket commands flatten the store's projects into refs and split them by due
 * time; the others look up documents through the store. Refs and project pointers lead into the
 * store's state, so each handler finishes with them before it returns and gives back only copied
 * values.
 */
#include "app/views/view_commands.h"

#include <cmath>

#include "app/views/decompose_buckets.h"
#include "app/views/mention_backlinks.h"
#include "app/views/section_map.h"

namespace velmora::views {

namespace {

using core::ArgSpec;
using core::ArgType;
using core::CommandError;
using core::CommandSpec;

Json sectionJson(const Section& s) { return Json{{"heading", s.heading}, {"level", s.level}}; }

// The null value is static because the function returns a reference, which must outlive the call
// when the store has no content for the project.
const Json& contentOr(store::ProjectStore& store, const store::Project& p) {
  static const Json kNone;
  const Json* content = store.contentOf(p.id);
  return content ? *content : kNone;
}

Json itemsJson(store::ProjectStore& store, const std::vector<TaskRef>& refs, bool withContext) {
  Json out = Json::array();
  // Caches the section map by project, so ten tasks of one project cost one document walk in this
  // call. The pointer serves as key because refs from the same project share its address.
  std::map<const store::Project*, std::map<std::string, Section>> sections;
  for (const TaskRef& ref : refs) {
    Json item = store::toJson(*ref.task);
    item["projectId"] = ref.project->id;
    item["projectName"] = ref.project->name;
    if (withContext) {
      auto [it, fresh] = sections.try_emplace(ref.project);
      // Runs only for a project's first task; try_emplace has just put an empty map there. With
      // withContext off, no document is read at all.
      if (fresh) it->second = sectionMap(contentOr(store, *ref.project));
      if (auto found = it->second.find(ref.task->id); found != it->second.end()) {
        item["context"] = sectionJson(found->second);
      }
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

void registerViewCommands(core::CommandRegistry& registry, ViewCommandDeps deps) {
  // The handlers share one copy of the dependencies, which lives as long as any of them does and
  // so outlasts this function.
  auto shared = std::make_shared<ViewCommandDeps>(std::move(deps));
  const ArgSpec projectId{"projectId", ArgType::kString};

  registry.add(
      CommandSpec{"decomposeBuckets", {ArgSpec{"now", ArgType::kNumber, false, true}}, [shared](const Json& a) {
                    int64_t now = shared->now();
                    // An explicit null means the same as leaving `now` out: the clock's value
                    // stands. A fractional time is rounded down, so 1500.7 becomes 1500 and -0.5
                    // becomes -1, where a bare cast would give 0.
                    if (auto it = a.find("now"); it != a.end() && !it->is_null())
                      now = static_cast<int64_t>(std::floor(it->get<double>()));
                    const store::StoreState& state = shared->store->state();
                    const std::vector<TaskRef> refs = allTasks(state.projects);
                    const Buckets buckets = decomposeBuckets(refs, now);
                    const bool withContext = state.settings.showTaskContext;
                    store::ProjectStore& store = *shared->store;
                    return Json{{"overdue", itemsJson(store, buckets.overdue, withContext)},
                                {"soon", itemsJson(store, buckets.soon, withContext)}};
                  }});

  // The sidebar's figure: the sizes of the two lists, without building their
  // items or reading any document for their context.
  registry.add(CommandSpec{"decomposeCounts", {ArgSpec{"now", ArgType::kNumber, false, true}}, [shared](const Json& a) {
                             int64_t now = shared->now();
                             if (auto it = a.find("now"); it != a.end() && !it->is_null())
                               now = static_cast<int64_t>(std::floor(it->get<double>()));
                             // The vector from allTasks() is gone after this statement. The
                             // buckets hold their own copies of the refs, and those point to the
                             // store's projects, not into that vector.
                             const Buckets buckets = decomposeBuckets(allTasks(shared->store->state().projects), now);
                             return Json{{"overdue", buckets.overdue.size()}, {"soon", buckets.soon.size()}};
                           }});

  registry.add(CommandSpec{"sectionMap", {projectId}, [shared](const Json& a) {
                             // Starts as an object because a default Json is null: an unknown
                             // project, or a document without sections, then answers {}. The array
                             // in documentTaskOrder has the same purpose.
                             Json out = Json::object();
                             if (const store::Project* p =
                                     shared->store->findProject(a.at("projectId").get<std::string>())) {
                               for (const auto& [taskId, section] : sectionMap(contentOr(*shared->store, *p)))
                                 out[taskId] = sectionJson(section);
                             }
                             return out;
                           }});

  registry.add(CommandSpec{"documentTaskOrder", {projectId}, [shared](const Json& a) {
                             Json out = Json::array();
                             if (const store::Project* p =
                                     shared->store->findProject(a.at("projectId").get<std::string>())) {
                               // The loop variable is a non-const reference so that each id can be
                               // moved out of the temporary vector, which lives until the loop
                               // ends.
                               for (std::string& id : documentTaskOrder(contentOr(*shared->store, *p)))
                                 out.push_back(std::move(id));
                             }
                             return out;
                           }});

  registry.add(CommandSpec{
      "mentionBacklinks", {ArgSpec{"taskId", ArgType::kString}}, [shared](const Json& a) {
        Json out = Json::array();
        // The language is asked for on every call, so a change of UI language affects the next
        // answer without registering again. The reader passes on the store's nullptr, which skips
        // the project, where contentOr() would substitute a null document.
        for (const Backlink& link :
             mentionBacklinks(shared->store->state().projects, a.at("taskId").get<std::string>(), shared->language(),
                              [store = shared->store](const store::Project& p) { return store->contentOf(p.id); })) {
          out.push_back(Json{{"projectId", link.projectId}, {"projectName", link.projectName}, {"count", link.count}});
        }
        return out;
      }});
}

}  // namespace velmora::views
