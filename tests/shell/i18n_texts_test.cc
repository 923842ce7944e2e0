// The texts of the catalogue files: English wording that other modules and
// documents rely on verbatim, the plural texts, Russian reference texts, and
// the completeness of the Russian translation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/catalogue.h"
#include "tests/shell/catalogue_test_support.h"

namespace velmora::shell {
namespace {

using Kind = CatalogueEntry::Kind;

using testing::en;
using testing::ru;
using testing::textsOf;

// English wording used verbatim.
TEST(CatalogueTexts, QuotedEnglishTextsAreVerbatim) {
  // Maps each key to its exact English text. The comparison is byte for byte, so placeholder
  // names, dashes, ellipses and the kind of quotes all count: "folder.deleteTitle" has straight
  // quotes where "trash.deleteConfirmTitle" has curly ones, and "notify.pushError" has a straight
  // apostrophe where "hydration.cantLoad" has a curly one. An editor that replaces quotes
  // automatically would break these rows. Keys must be unique, since the map keeps only one row
  // for a key.
  const std::map<std::string, std::string> kQuoted = {
      {"filters.projectsCount", "Projects · {count}"},
      {"filters.foldersCount", "Folders · {count}"},
      {"views.allCount", "All · {count}"},
      {"focus.progress", "{current} of {total}"},
      {"focus.percentThrough", "{percent}% through"},
      {"projectActions.importDone", "Imported {count} blocks from Markdown"},
      {"trash.deletedAgo", "deleted {ago}"},
      {"trash.folderContains", "contains {count}"},
      {"trash.deleteConfirmTitle", "Delete “{name}” permanently?"},
      {"trash.folderConfirmMsg",
       "Inside this folder in the trash: {contents}. The folder and all its contents will be "
       "permanently deleted. This action cannot be undone."},
      {"dashboard.progress", "{done} of {total} tasks done"},
      {"dashboard.deadlineRowAria", "Task: {task}, project: {project}, {due}"},
      {"dashboard.projectsTotal", "{count} total"},
      {"dashboard.projectCardAria", "Project: {name}, {done} of {total} tasks done"},
      {"dashboard.projectTasks", "{done} / {total} tasks"},
      {"decompose.created", "{count} subtasks created"},
      {"folder.newIn", "New folder in \"{name}\""},
      {"folder.deleteTitle", "Delete folder \"{name}\"?"},
      {"folder.deleteContains",
       "This folder contains {contents}. Choose what to do with the contents:"},
      {"sidebar.massEdit", "Mass edit ({count})"},
      {"tasks.mobileButton", "Tasks ({done}/{total})"},
      {"taskPanel.deleteMsg", "“{text}” will be permanently removed from the project."},
      {"hotkey.status", "Status: {status}"},
      {"hotkey.priority", "Priority: {priority}"},
      {"hotkey.due", "Due: {date}"},
      {"account.signedInAs", "Signed in as {email}"},
      {"account.lastSynced", "synced {time}"},
      {"updater.available", "Version {version} is available"},
      {"updater.notifyBody", "Velmora {version} is ready — open the app to update."},
      {"updater.currentVersion", "Current version: {version}"},
      {"updater.downloading", "Downloading… {pct}%"},
      {"chatImport.done", "Imported {count} chat(s)"},
      {"chatImport.configureHint", "Found {count} chat(s). Choose where to import and which ones."},
      {"chatImport.folderName", "{ai} chats"},
      {"chatImport.intoFolder", "New folder “{folder}”"},
      {"chatImport.msgCount", "Messages: {count}"},
      {"chatImport.importN", "Import {count}"},
      {"due.inDaysHours", "Due in {d}d {h}h"},
      {"due.inHoursMins", "Due in {h}h {m}m"},
      {"due.inDays", "Due in {d}d"},
      {"due.inOverYear", "Due in 1+ year"},
      {"due.overdueHoursMins", "Overdue · {h}h {m}m"},
      {"due.overdueHours", "Overdue · {h}h"},
      {"due.overdueDays", "Overdue · {d}d"},
      {"due.overdueOverYear", "Overdue · 1+ year"},
      // Texts other screens show.
      {"settings.exportFailed", "Export failed. See console for details."},
      {"settings.importFailedEmpty", "Import failed: empty file."},
      {"settings.replaceTitle", "Replace all data?"},
      {"settings.importFailedInvalid",
       "Import failed: invalid backup file. See console for details."},
      {"settings.timezoneHint",
       "Due dates and “today” are interpreted in this timezone, so deadlines don’t shift when you "
       "switch devices or import a backup."},
      {"settings.about", "Velmora — offline-first project description tool"},
      {"editor.imageInsertFailed", "Couldn’t add the image — your browser storage may be full."},
      {"editor.placeholderDoc", "Describe your project here..."},
      {"slash.task", "Task mode: text until Enter becomes a task"},
      {"slash.table", "3×3 table"},
      {"hydration.cantLoad", "Couldn’t load your data"},
      {"common.loading", "Loading…"},
      {"sidebar.confirmDepthMove", "This will nest the folder 5 levels or deeper. Continue?"},
      {"taskPanel.emptyHintP2", "— right-click, or press"},
      {"taskSettings.dueDate", "Due Date"},
      {"status.not_started", "Not started"},
      {"priority.medium", "Medium"},
      {"notify.fire1h", "Due in an hour"},
      {"notify.reminderFallbackTitle", "Task reminder"},
      {"account.status.offline", "Offline — changes saved locally"},
      {"account.err.weakPassword", "Password is too weak (at least 6 characters)."},
      {"account.checkEmail", "Account created — check your email to confirm, then sign in."},
      {"notify.pushError", "Couldn't enable push — try again."},
      {"mcp.configLabel", "Claude Desktop config (paste into claude_desktop_config.json):"},
      {"updater.failed", "Update failed. Please try again later."},
      {"onboarding.steps.welcome.title", "Welcome to Velmora"},
      {"onboarding.steps.power.body",
       "Export to PDF, switch theme or language, work fully offline (no account), install the "
       "desktop app, and back up to a file. You’re all set!"},
      {"decompose.generateHint", "Available after connecting AI"},
      {"time.justNow", "just now"},
  };
  for (const auto& [key, text] : kQuoted) {
    const CatalogueEntry* entry = en().find(key);
    // A missing key ends the test here, because the next line reads through the pointer. A wrong
    // text is only recorded, so one run reports the differing texts of all keys up to that point.
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->text, text) << key;
  }
}

TEST(CatalogueTexts, PluralTextsAreTheAgreedOnes) {
  using Forms = std::map<std::string, std::string>;
  // For each key the first map holds the English forms and the second the Russian ones. English
  // needs "one" and "other"; Russian also needs "few" and "many", and uses "other" for fractions,
  // as in "1.5 проекта". In "massEdit.editing" the noun follows "Редактирование", which changes
  // its case: "one" is "задачи", and the other three forms share "задач".
  const std::map<std::string, std::pair<Forms, Forms>> kPlurals = {
      {"units.task",
       {{{"one", "{count} task"}, {"other", "{count} tasks"}},
        {{"one", "{count} задача"}, {"few", "{count} задачи"}, {"many", "{count} задач"},
         {"other", "{count} задачи"}}}},
      {"units.project",
       {{{"one", "{count} project"}, {"other", "{count} projects"}},
        {{"one", "{count} проект"}, {"few", "{count} проекта"}, {"many", "{count} проектов"},
         {"other", "{count} проекта"}}}},
      {"units.subfolder",
       {{{"one", "{count} subfolder"}, {"other", "{count} subfolders"}},
        {{"one", "{count} подпапка"}, {"few", "{count} подпапки"}, {"many", "{count} подпапок"},
         {"other", "{count} подпапки"}}}},
      {"mentions.count",
       {{{"one", "{count} mention"}, {"other", "{count} mentions"}},
        {{"one", "{count} упоминание"}, {"few", "{count} упоминания"},
         {"many", "{count} упоминаний"}, {"other", "{count} упоминания"}}}},
      {"massEdit.editing",
       {{{"one", "Editing {count} task"}, {"other", "Editing {count} tasks"}},
        {{"one", "Редактирование {count} задачи"}, {"few", "Редактирование {count} задач"},
         {"many", "Редактирование {count} задач"}, {"other", "Редактирование {count} задач"}}}},
  };
  for (const auto& [key, forms] : kPlurals) {
    // Whole maps are compared, so an extra or a missing category fails as well as a changed text.
    // A new plural form has to be added to the table above too.
    EXPECT_EQ(en().find(key)->forms, forms.first) << key;
    EXPECT_EQ(ru().find(key)->forms, forms.second) << key;
  }
}

TEST(CatalogueTexts, RussianReferenceTexts) {
  // A small sample of fixed translations. Placeholders keep their English names inside Russian
  // text: {d} stays while the unit after it becomes "д", and {name} stands in Russian quotation
  // marks.
  const std::map<std::string, std::string> kExamples = {
      {"common.cancel", "Отмена"},          {"nav.dashboard", "Дашборд"},
      {"status.in_progress", "В работе"},   {"sidebar.root", "Корень"},
      {"due.overdueDays", "Просрочено · {d}д"},
      {"folder.deleteTitle", "Удалить папку «{name}»?"},
  };
  for (const auto& [key, text] : kExamples) EXPECT_EQ(ru().find(key)->text, text) << key;
}

// Tells whether a text holds at least one Cyrillic letter, by looking at its bytes without
// decoding them. One letter is enough, so a Russian sentence with Latin names or placeholders in
// it still counts. An empty text gives false.
bool hasCyrillic(const std::string& text) {
  // Cyrillic letters U+0400..U+04FF are encoded in UTF-8 with lead bytes
  // 0xD0..0xD3.
  for (unsigned char c : text) {
    if (c >= 0xD0 && c <= 0xD3) return true;
  }
  return false;
}

TEST(CatalogueTexts, RussianTranslatesEveryTextAndKeepsTheProductName) {
  // Texts that are the same in every language: file formats and the names
  // of the two chat services.
  const std::set<std::string> kSameInRussian = {"canvas.exportPng", "canvas.exportPdf",
                                                "chatImportHelp.chatgpt", "chatImportHelp.claude"};
  // The walk follows the English keys, so each of them needs a Russian entry. A key that exists
  // only in Russian isn't visited here.
  for (const auto& key : en().leafKeys()) {
    auto enTexts = textsOf(*en().find(key));
    auto ruTexts = textsOf(*ru().find(key));
    for (const auto& text : ruTexts) {
      // The check works both ways. A text outside the set must contain Cyrillic, which catches
      // English wording left in the Russian file; a text in the set must not, so a key has to
      // leave the set once its text is translated. For a plural entry this holds for each form.
      EXPECT_EQ(hasCyrillic(text), !kSameInRussian.count(key)) << key << ": " << text;
      // Two spaces in a row count as a slip in the translation.
      EXPECT_EQ(text.find("  "), std::string::npos) << key;
    }
    // The first English text speaks for the whole entry, so the forms of an English plural are
    // taken to agree on whether they name the product.
    bool enNamesProduct = enTexts.front().find("Velmora") != std::string::npos;
    for (const auto& text : ruTexts) {
      // Also checked both ways: the name may be neither dropped nor transliterated where English
      // has it, nor added where English lacks it. "settings.about" has it in English, so its
      // Russian text must contain "Velmora" in Latin letters.
      EXPECT_EQ(text.find("Velmora") != std::string::npos, enNamesProduct) << key;
    }
  }
}

TEST(CatalogueTexts, TextsAreNotEmpty) {
  // Pointers, because a braced list can't hold references. Each catalogue is walked by its own
  // keys, so this test also reaches Russian entries that have no English counterpart.
  for (const Catalogue* catalogue : {&en(), &ru()}) {
    for (const auto& key : catalogue->leafKeys()) {
      // A plural entry is checked form by form, so one blank form fails even when the others have
      // text.
      for (const auto& text : textsOf(*catalogue->find(key))) EXPECT_FALSE(text.empty()) << key;
    }
  }
}

}  // namespace
}  // namespace velmora::shell
