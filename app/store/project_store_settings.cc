// Settings actions, the time-zone change with its re-anchoring of due dates,
// and the onboarding flags.
#include "app/shell/language.h"
#include "app/shell/time_zone.h"
#include "app/shell/time_zoned.h"
#include "app/store/project_store.h"

namespace velmora::store {

// persistSetting receives a key and a label but no value, so the state must be assigned before the
// call. The other setters here keep the same order.
void ProjectStore::setActiveView(ViewName view) {
  ActionScope scope(*this);
  state_.settings.activeView = view;
  persistSetting("activeView", "setActiveView");
}

void ProjectStore::setTheme(Theme theme) {
  ActionScope scope(*this);
  state_.settings.theme = theme;
  // Takes no theme argument, so it belongs after the assignment.
  writeThemeMirror();
  persistSetting("theme", "setTheme");
}

// An empty code applies the detected language but is stored as empty, so the detected result is
// not frozen into the settings.
void ProjectStore::setLanguage(const std::string& code) {
  ActionScope scope(*this);
  shell::applyLanguage(code.empty() ? shell::detectLanguage() : std::string_view(code));
  state_.settings.language = code;
  persistSetting("language", "setLanguage");
}

void ProjectStore::setTaskPanelCollapsed(bool value) {
  ActionScope scope(*this);
  state_.settings.taskPanelCollapsed = value;
  persistSetting("taskPanelCollapsed", "setTaskPanelCollapsed");
}

void ProjectStore::setShowTaskContext(bool value) {
  ActionScope scope(*this);
  state_.settings.showTaskContext = value;
  persistSetting("showTaskContext", "setShowTaskContext");
}

void ProjectStore::setPushEnabled(bool value) {
  ActionScope scope(*this);
  state_.settings.pushEnabled = value;
  persistSetting("pushEnabled", "setPushEnabled");
}

void ProjectStore::setCanvasSnap(bool value) {
  ActionScope scope(*this);
  state_.settings.canvasSnap = value;
  persistSetting("canvasSnap", "setCanvasSnap");
}

// Merges into a separate result first: on an error the status is returned with the settings
// unchanged, no scope opened and nothing written. The three patch setters below work the same way.
Status ProjectStore::setNotificationSettings(const Json& patch) {
  auto merged = mergeNotificationSettings(state_.settings.notifications, patch);
  if (!merged.ok()) return merged.status();
  ActionScope scope(*this);
  state_.settings.notifications = std::move(merged.value());
  persistSetting("notifications", "setNotificationSettings");
  return Status::Ok();
}

Status ProjectStore::setMcpSettings(const Json& patch) {
  auto merged = mergeMcpSettings(state_.settings.mcp, patch);
  if (!merged.ok()) return merged.status();
  ActionScope scope(*this);
  state_.settings.mcp = std::move(merged.value());
  persistSetting("mcp", "setMcpSettings");
  return Status::Ok();
}

Status ProjectStore::setAllTasksViewSettings(const Json& patch) {
  auto merged = mergeAllTasksViewSettings(state_.settings.allTasksViewSettings, patch);
  if (!merged.ok()) return merged.status();
  ActionScope scope(*this);
  state_.settings.allTasksViewSettings = std::move(merged.value());
  persistSetting("allTasksViewSettings", "setAllTasksViewSettings");
  return Status::Ok();
}

Status ProjectStore::setColors(const Json& patch) {
  auto merged = mergeColorSettings(state_.settings.colors, patch);
  if (!merged.ok()) return merged.status();
  ActionScope scope(*this);
  state_.settings.colors = std::move(merged.value());
  persistSetting("colors", "setColors");
  return Status::Ok();
}

// Exactly "basic" marks the basic tour; any other text marks the advanced one. The flag is only
// ever set here, not cleared.
void ProjectStore::setOnboardingDone(std::string_view tour) {
  ActionScope scope(*this);
  const bool basic = tour == "basic";
  (basic ? state_.settings.onboardingBasicDone : state_.settings.onboardingAdvancedDone) = true;
  persistSetting(basic ? "onboardingBasicDone" : "onboardingAdvancedDone", "setOnboardingDone");
}

// Saves the zone as given, then shifts due dates in live and trashed projects. Both names are
// resolved before comparing, so two spellings of one zone save the setting without moving a date.
void ProjectStore::setTimezone(const std::string& zone) {
  ActionScope scope(*this);
  // Must be read before the setting is overwritten below, or the old zone would be lost.
  const std::string oldZone = shell::resolveTimeZone(state_.settings.timezone);
  const std::string newZone = shell::resolveTimeZone(zone);
  state_.settings.timezone = zone;
  persistSetting("timezone", "setTimezone");
  if (oldZone == newZone) return;
  for (auto* list : {&state_.projects, &state_.trashedProjects}) {
    for (Project& p : *list) {
      std::vector<Task> changed;
      for (Task& t : p.tasks) {
        if (!t.dueDate) continue;
        // Tasks with a due time and tasks with only a day take different conversions. Keeping a
        // wall clock of 09:00 from UTC+1 to UTC+3 means going from 08:00 to 06:00 UTC, so the
        // stored value drops by 7,200,000 ms.
        auto moved = t.hasDueTime() ? shell::reanchorWallClock(*t.dueDate, oldZone, newZone)
                                    : shell::reanchorEndOfDay(*t.dueDate, oldZone, newZone);
        // Without a converted value the old date stays, and an unchanged date causes no write.
        if (!moved || *moved == *t.dueDate) continue;
        t.dueDate = *moved;
        // Copied after the new date is set, so the batch carries it. Each project with changed
        // tasks gets one write for all of them.
        changed.push_back(t);
        delta_.taskUpserted(p.id, t.id);
      }
      if (changed.empty()) continue;
      persistInBackground("setTimezone:reanchor", [pid = p.id, changed = std::move(changed)](ProjectRepository& r,
                                                                                             Done d) {
        r.upsertTasks(pid, changed, std::move(d));
      });
    }
  }
}

}  // namespace velmora::store
