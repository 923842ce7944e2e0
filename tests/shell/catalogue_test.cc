// The catalogue files: the agreed key set, the two languages against each
// other, plural categories against ICU, placeholders and parameter names.
#include "app/shell/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/i18n.h"
#include "catalogue_data.h"
#include "tests/shell/catalogue_test_support.h"

namespace velmora::shell {
namespace {

using Kind = CatalogueEntry::Kind;

// The agreed key set, by namespace: the namespace, its key count and its
// keys (space-separated, without the namespace).
struct Namespace {
  // The part of a key before its first dot. The keys are stored without it, so theme.dark under
  // settings stands for settings.theme.dark.
  const char* name;
  // Written by hand next to the list, not computed from it, so that a key lost or added by
  // accident disagrees with the number.
  size_t count;
  const char* keys;
};
// Adjacent literals are joined with nothing between them, so a line that is continued must end in
// a space. Without it, the last key of one line and the first of the next would merge into one,
// and the count would be off by one.
const Namespace kNamespaces[] = {
    {"settings", 29,
     "title language appearance theme.system theme.dark theme.light datesTime "
     "timezoneHint deviceSuffix tasks showTaskContext showTaskContextHint colors "
     "colorsHint data dataHint exportBackup importBackup desktopApp desktopHintP1 "
     "desktopHintP2 about replaceTitle replaceMsg replaceConfirm exportFailed "
     "importFailedEmpty importFailedRead importFailedInvalid"},
    {"common", 14,
     "cancel create save delete rename retry back and loading openMenu copyLink "
     "close dismiss ok"},
    {"filters", 20,
     "filter status priority sort dueDate projects noProjects folders noFolders "
     "noFolder all allFolders none dailyNotes projectsCount foldersCount "
     "searchPlaceholder clearSearch ascending descending"},
    {"viewModes", 8, "default compact kanban timeline dueBuckets focus table cards"},
    {"views", 19,
     "title empty emptyAll noMatchFilters noMatchSearchPrefix resetFilters resetAll "
     "reset allCount task due noFocusTasks buckets.overdue buckets.today "
     "buckets.tomorrow buckets.thisWeek buckets.nextWeek buckets.later "
     "buckets.noDueDate"},
    {"focus", 10,
     "markIncomplete doneEnter goToTaskTitle goToTask skip previous next progress "
     "percentThrough keyboardHint"},
    {"datePicker", 1, "clearDate"},
    {"editor", 13,
     "textColor highlightColor link insertImage pinAsTask changeIcon placeholderDoc "
     "placeholderToggle placeholderTodo linkApply linkRemove linkCancel "
     "imageInsertFailed"},
    {"projectActions", 7, "menu exporting exportPdf exportMarkdown importMarkdown importDone importFailed"},
    {"slashMenu", 3, "noCommands back closeMenu"},
    {"canvas", 59,
     "color delete note addNoteHint open unlink removed addNote addCard addTask "
     "addProject searchPlaceholder noResults snap minimap undo redo copy paste "
     "duplicate dropHint addFrame frameTitle export exportPng exportPdf exportWhole "
     "exportView settings showProgress background bgDots bgLines bgNone bgColor "
     "edgeColor edgeWidth handleColor thin medium thick align alignLeft alignHCenter "
     "alignRight alignTop alignVCenter alignBottom distributeH distributeV "
     "autoLayout addImage edgeLabel edgeSolid edgeDashed edgeType lineCurved "
     "lineStepped lineStraight"},
    {"slash", 21,
     "textColor bgColor text h1 h2 h3 bulleted numbered todo toggle quote callout "
     "code table divider task color link image turn mentionTask"},
    {"trash", 15,
     "title empty description emptyTrash restore deletePermanently untitled "
     "deletedAgo folderLabel folderContains emptyConfirmTitle deleteConfirmTitle "
     "deleteItemMsg emptyConfirmMsg folderConfirmMsg"},
    {"timeline", 4, "overdue today noDate empty"},
    {"dashboard", 28,
     "greetingMorning greetingAfternoon greetingEvening progress activeTasks "
     "doneThisWeek doneTotal overdue dueThisWeek overviewAria keyMetricsAria "
     "upcomingAria projectsAria quickActionsAria upcoming viewAllAria viewAll "
     "noUpcoming deadlineRowAria projects projectsTotal noProjects projectCardAria "
     "projectTasks goToAllTasks createProjectAria createFolderAria goToAllTasksAria"},
    {"massEdit", 3, "editing setDate clear"},
    {"nav", 8, "dashboard allTasks decompose trash settings newProject newFolder search"},
    {"daily", 5, "navLabel today prevDay nextDay noNotes"},
    {"decompose", 16,
     "title subtitle overdueSection soonSection empty button modalTitle goalLabel "
     "subtaskPlaceholder addRow generate generateHint confirm created removeRow "
     "noDue"},
    {"search", 11,
     "placeholder empty recent navigate open close group.project group.heading "
     "group.task group.text group.folder"},
    {"project", 9,
     "new rename nameLabel namePlaceholder typeLabel typeTextTitle typeTextDesc "
     "typeCanvasTitle typeCanvasDesc"},
    {"folder", 12,
     "new newIn rename nameLabel namePlaceholder newSubfolder deleteTitle "
     "deleteEmpty deleteContains deleteCascade deleteDetach deleteOnly"},
    {"sidebar", 11,
     "moveToFolder moveTo root noFolder completeAll color textColor fillColor "
     "massEdit confirmDepthMove confirmDepthCreate"},
    {"hydration", 2, "cantLoad cantLoadBody"},
    {"emptyState", 3, "title body cta"},
    {"tasks", 11,
     "mobileButton markComplete markIncomplete settings delete dueDate moveToProject "
     "convertToProject properties noSameTypeProjects section"},
    {"taskPanel", 13,
     "title manualOrder default resetFilters filterAndSort emptyTitle emptyHintP1 "
     "emptyHintAction emptyHintP2 emptyFiltered deleteTitle deleteMsg "
     "deleteMsgGeneric"},
    {"taskSettings", 4, "created dueDate notSet exactTime"},
    {"onboarding", 34,
     "next back skip done basicTour advancedTour help helpHint steps.welcome.title "
     "steps.welcome.body steps.pin.title steps.pin.body steps.statuses.title "
     "steps.statuses.body steps.properties.title steps.properties.body "
     "steps.projects.title steps.projects.body steps.views.title steps.views.body "
     "steps.dashboard.title steps.dashboard.body steps.slash.title steps.slash.body "
     "steps.mentions.title steps.mentions.body steps.smartlink.title "
     "steps.smartlink.body steps.search.title steps.search.body steps.canvas.title "
     "steps.canvas.body steps.power.title steps.power.body"},
    {"colors", 10,
     "title projectTitle overridesGlobal statuses priorities overdue overdueLabel "
     "default reset menuItem"},
    {"mentions", 6, "noResults hint deleted backlinksTitle backlinksEmpty count"},
    {"status", 3, "not_started in_progress done"},
    {"priority", 3, "low medium high"},
    {"hotkey", 4, "status priority due dueCleared"},
    {"notify", 20,
     "title enable enableHint offsetsLabel offset.1d offset.1h offset.atDue "
     "permGranted permDenied permDefault permUnsupported permDeniedHint pushEnable "
     "pushHint pushError pushNeedSignIn fireAtDue fire1h fire1d "
     "reminderFallbackTitle"},
    {"account", 24,
     "title subtitle email password signIn signUp signingIn signOut signedInAs "
     "needAccount haveAccount checkEmail syncNow lastSynced status.idle "
     "status.syncing status.offline status.error err.invalidCredentials "
     "err.emailInUse err.weakPassword err.network err.notConfigured err.generic"},
    {"updater", 15,
     "title section checkButton checking upToDate available notifyBody "
     "currentVersion notesLabel updateNow later downloading restartToApply "
     "restartNow failed"},
    {"mcp", 9, "title enable enableHint lockedHint port token copy regenerate configLabel"},
    {"chatImport", 26,
     "fromAI settingsHint title hint placeholder chooseFile next importing done "
     "parseFailed urlHint urlForbidden urlSignin configureHint destination "
     "folderName intoFolder intoRoot chatsLabel msgCount selectAll deselectAll "
     "untitledChat back importN helpTip"},
    {"chatImportHelp", 10,
     "title intro chatgpt chatgptBody claude claudeBody doImport doImportBody links "
     "linksBody"},
    {"sort", 6, "default created dueDate priority status project"},
    {"due", 8,
     "inDaysHours inHoursMins inDays inOverYear overdueHoursMins overdueHours "
     "overdueDays overdueOverYear"},
    {"time", 1, "justNow"},
    {"units", 3, "task project subfolder"},
    // Rows the server refused: kept on the device, named in the sync status.
    {"sync", 3, "setAside setAsidePicture setAsideHint"},
};
// Both totals are kept apart from the table and checked against it. Adding a key means changing
// the list, its namespace count and kKeyCount; a new namespace changes this number as well.
constexpr size_t kNamespaceCount = 45;
constexpr size_t kKeyCount = 544;

// Builds the full dotted names from the table. As a set it swallows repeats, so its size is
// compared with kKeyCount to show that no key is listed twice.
std::set<std::string> expectedKeys() {
  std::set<std::string> keys;
  for (const auto& ns : kNamespaces) {
    // Extraction from the stream splits on runs of white space, so neither the line breaks of the
    // table nor a trailing space yields an empty key.
    std::istringstream in(ns.keys);
    std::string key;
    while (in >> key) keys.insert(std::string(ns.name) + "." + key);
  }
  return keys;
}

using testing::en;
using testing::ru;
using testing::textsOf;

// Drops the order and the repeats of the names, since a translation may place its parameters
// differently or use one twice. Only which names occur matters.
std::set<std::string> placeholderSet(const std::string& text) {
  auto names = placeholderNames(text);
  return {names.begin(), names.end()};
}

TEST(CatalogueFiles, BothEmbeddedFilesParse) {
  for (const char* code : {"en", "ru"}) {
    // Parses the raw embedded data directly, so a broken file is reported with the parser's
    // message here instead of showing up as missing keys elsewhere.
    auto parsed = Catalogue::parse(catalogue_data(code));
    ASSERT_TRUE(parsed.ok()) << code << ": " << parsed.message();
    // An empty object parses without error, so success alone would not show that the file holds
    // any texts.
    EXPECT_FALSE(parsed.value().leafKeys().empty()) << code;
  }
}

TEST(CatalogueFiles, AgreedListIsConsistent) {
  // 45 namespaces, 544 keys, and each namespace's count equal to the keys
  // it lists.
  EXPECT_EQ(std::size(kNamespaces), kNamespaceCount);
  // Adds up the keys as listed, repeats included. If a key were listed twice and the counts agreed
  // with that, this total would still match, and only the size of the set below would fall short.
  size_t total = 0;
  for (const auto& ns : kNamespaces) {
    std::istringstream in(ns.keys);
    size_t listed = 0;
    std::string key;
    while (in >> key) ++listed;
    // Reports the namespace by name, which narrows a wrong total down to the list that caused it.
    EXPECT_EQ(listed, ns.count) << ns.name;
    total += listed;
  }
  EXPECT_EQ(total, kKeyCount);
  EXPECT_EQ(expectedKeys().size(), kKeyCount);
}

TEST(CatalogueFiles, EnglishKeysAreExactlyTheAgreedSet) {
  auto keys = en().leafKeys();
  std::set<std::string> actual(keys.begin(), keys.end());
  std::set<std::string> expected = expectedKeys();
  // Checked in both directions, and key by key, so that a failure names the missing or the extra
  // key; comparing the two sets once would print them whole.
  for (const auto& key : expected) EXPECT_TRUE(actual.count(key)) << "missing " << key;
  for (const auto& key : actual) EXPECT_TRUE(expected.count(key)) << "not an agreed key: " << key;
  EXPECT_EQ(actual.size(), kKeyCount);
}

TEST(CatalogueFiles, NamespacesAreExactlyTheAgreedOnes) {
  std::map<std::string, size_t> perNamespace;
  // Cuts at the first dot only: settings.theme.dark counts towards settings, not towards
  // settings.theme.
  for (const auto& key : en().leafKeys()) perNamespace[key.substr(0, key.find('.'))]++;
  // Has to come before the loop below, because looking up a missing namespace with [] inserts it
  // with a count of zero and would change the size.
  EXPECT_EQ(perNamespace.size(), kNamespaceCount);
  for (const auto& ns : kNamespaces) EXPECT_EQ(perNamespace[ns.name], ns.count) << ns.name;
}

TEST(CatalogueFiles, BothLanguagesHoldTheSameKeysOfTheSameKind) {
  // Compares the lists in order, so it also relies on leafKeys giving both languages the same
  // ordering.
  EXPECT_EQ(en().leafKeys(), ru().leafKeys());
  for (const auto& key : en().leafKeys()) {
    const CatalogueEntry* ruEntry = ru().find(key);
    // Stops the test before a null entry is dereferenced, in case the lists above differ: that
    // check only records a failure and lets the test go on.
    ASSERT_NE(ruEntry, nullptr) << key;
    // A plain text in one language and a plural entry in the other would pass a comparison of
    // keys, yet a caller that passes a count would get no plural forms in one of them.
    EXPECT_EQ(en().find(key)->kind, ruEntry->kind) << key;
  }
}

TEST(CatalogueFiles, PluralEntriesAreTheAgreedFive) {
  std::set<std::string> plural;
  for (const auto& key : en().leafKeys()) {
    // Plural entries are leaves, so going through leafKeys reaches them; their single forms do not
    // appear as keys.
    if (en().find(key)->kind == Kind::kPlural) plural.insert(key);
  }
  EXPECT_EQ(plural, (std::set<std::string>{"units.task", "units.project", "units.subfolder", "mentions.count",
                                           "massEdit.editing", "sync.setAside"}));
}

TEST(CatalogueFiles, IcuCategorySetsAreTheCldrOnes) {
  // Pins what ICU reports, since the next test takes these lists as its measure. English needs two
  // forms and Russian four. The names come in alphabetical order, and the comparison depends on
  // that order.
  EXPECT_EQ(pluralCategories("en"), (std::vector<std::string>{"one", "other"}));
  EXPECT_EQ(pluralCategories("ru"), (std::vector<std::string>{"few", "many", "one", "other"}));
}

TEST(CatalogueFiles, EveryPluralEntryHasExactlyItsLanguagesCategories) {
  for (const char* code : {"en", "ru"}) {
    const Catalogue& catalogue = Catalogue::builtIn(code);
    // Taken from ICU for the language at hand and not written out again, so a form that is missing
    // and one that the language does not use are both caught.
    std::vector<std::string> needed = pluralCategories(code);
    for (const auto& key : catalogue.leafKeys()) {
      const CatalogueEntry* entry = catalogue.find(key);
      if (entry->kind != Kind::kPlural) continue;
      std::vector<std::string> present;
      for (const auto& [category, text] : entry->forms) present.push_back(category);
      // Compares two vectors, so the forms must be iterated in the same order as the categories
      // from ICU, not merely hold the same names.
      EXPECT_EQ(present, needed) << code << " " << key;
      for (const auto& [category, text] : entry->forms) {
        // Each form must show the number itself, even the one for "one": in Russian that category
        // also covers 21 and 31, so a text with a fixed 1 would be wrong there.
        EXPECT_TRUE(placeholderSet(text).count("count")) << code << " " << key << "." << category;
      }
    }
  }
}

TEST(CatalogueFiles, PlaceholdersAreTheSameInBothLanguages) {
  for (const auto& key : en().leafKeys()) {
    // The first English text serves as the reference, and the inner loops compare it with each
    // text of the entry in both languages. For a plural entry this covers the forms one by one.
    std::set<std::string> names = placeholderSet(textsOf(*en().find(key)).front());
    for (const Catalogue* catalogue : {&en(), &ru()}) {
      for (const auto& text : textsOf(*catalogue->find(key))) {
        // A name that is misspelt or translated in one language would not be filled in by the
        // caller's parameters, so the sets have to be equal.
        EXPECT_EQ(placeholderSet(text), names) << key << ": " << text;
      }
    }
  }
}

TEST(CatalogueFiles, ParameterNamesAreTheContract) {
  // The keys whose texts take parameters (the names are the contract with
  // the callers), and the plural entries ({count}); no other text has one.
  const std::map<std::string, std::set<std::string>> kParams = {
      {"filters.projectsCount", {"count"}},
      {"filters.foldersCount", {"count"}},
      {"views.allCount", {"count"}},
      {"focus.progress", {"current", "total"}},
      {"focus.percentThrough", {"percent"}},
      {"projectActions.importDone", {"count"}},
      {"trash.deletedAgo", {"ago"}},
      {"trash.folderContains", {"count"}},
      {"trash.deleteConfirmTitle", {"name"}},
      {"trash.folderConfirmMsg", {"contents"}},
      {"dashboard.progress", {"done", "total"}},
      {"dashboard.deadlineRowAria", {"task", "project", "due"}},
      {"dashboard.projectsTotal", {"count"}},
      {"dashboard.projectCardAria", {"name", "done", "total"}},
      {"dashboard.projectTasks", {"done", "total"}},
      {"decompose.created", {"count"}},
      {"folder.newIn", {"name"}},
      {"folder.deleteTitle", {"name"}},
      {"folder.deleteContains", {"contents"}},
      {"sidebar.massEdit", {"count"}},
      {"tasks.mobileButton", {"done", "total"}},
      {"taskPanel.deleteMsg", {"text"}},
      {"hotkey.status", {"status"}},
      {"hotkey.priority", {"priority"}},
      {"hotkey.due", {"date"}},
      {"account.signedInAs", {"email"}},
      {"account.lastSynced", {"time"}},
      {"updater.available", {"version"}},
      {"updater.notifyBody", {"version"}},
      {"updater.currentVersion", {"version"}},
      {"updater.downloading", {"pct"}},
      {"chatImport.done", {"count"}},
      {"chatImport.configureHint", {"count"}},
      {"chatImport.folderName", {"ai"}},
      {"chatImport.intoFolder", {"folder"}},
      {"chatImport.msgCount", {"count"}},
      {"chatImport.importN", {"count"}},
      {"due.inDaysHours", {"d", "h"}},
      {"due.inHoursMins", {"h", "m"}},
      {"due.inDays", {"d"}},
      {"due.overdueHoursMins", {"h", "m"}},
      {"due.overdueHours", {"h"}},
      {"due.overdueDays", {"d"}},
      {"units.task", {"count"}},
      {"units.project", {"count"}},
      {"units.subfolder", {"count"}},
      {"mentions.count", {"count"}},
      {"massEdit.editing", {"count"}},
      {"sync.setAside", {"count", "names"}},
  };
  // Looks at the English catalogue and the first text of each entry only. The comparison between
  // languages and forms in the test before this one extends the result to the other texts.
  for (const auto& key : en().leafKeys()) {
    auto it = kParams.find(key);
    // Missing from the map means an empty set, not a skipped key, so a placeholder that slips into
    // an unlisted text is reported.
    std::set<std::string> expected = it == kParams.end() ? std::set<std::string>{} : it->second;
    EXPECT_EQ(placeholderSet(textsOf(*en().find(key)).front()), expected) << key;
  }
}

TEST(CatalogueParse, RejectsWhatIsNotACatalogue) {
  // Covers input that is not JSON, a top level that is not an object, and leaves that are not
  // strings. An empty object is refused as a nested group but accepted as the whole catalogue, as
  // the last check shows.
  EXPECT_FALSE(Catalogue::parse("").ok());
  EXPECT_FALSE(Catalogue::parse("{").ok());
  EXPECT_FALSE(Catalogue::parse("[]").ok());
  EXPECT_FALSE(Catalogue::parse(R"({"a": {"b": 1}})").ok());
  EXPECT_FALSE(Catalogue::parse(R"({"a": {}})").ok());
  EXPECT_FALSE(Catalogue::parse(R"({"a": null})").ok());
  EXPECT_TRUE(Catalogue::parse("{}").ok());
}

TEST(CatalogueParse, ReadsTextsPluralsAndGroups) {
  // An object counts as a plural entry only if its member names are plural categories. The one
  // named plural has one and other, while group has one beside title, which is no category, so it
  // is read as an ordinary group with two texts.
  auto parsed = Catalogue::parse(R"({
    "a": {"text": "T", "plural": {"one": "1", "other": "n"},
          "group": {"one": "x", "title": "not a plural entry"}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  const Catalogue& catalogue = parsed.value();
  // The keys come back sorted and not in the order of the input, where text was first. Groups are
  // left out, and the plural entry counts as a single key.
  EXPECT_EQ(catalogue.leafKeys(), (std::vector<std::string>{"a.group.one", "a.group.title", "a.plural", "a.text"}));
  EXPECT_EQ(catalogue.find("a.text")->kind, Kind::kText);
  EXPECT_EQ(catalogue.find("a.plural")->kind, Kind::kPlural);
  EXPECT_EQ(catalogue.find("a.plural")->forms.at("other"), "n");
  // Groups can be looked up although leafKeys does not list them, so a caller has to check the
  // kind before it uses an entry as text.
  EXPECT_EQ(catalogue.find("a.group")->kind, Kind::kGroup);
  EXPECT_EQ(catalogue.find("a")->kind, Kind::kGroup);
  EXPECT_EQ(catalogue.find("a.plural.one"), nullptr);  // forms are not keys
  EXPECT_EQ(catalogue.find("a.missing"), nullptr);
  // An empty path finds nothing; it does not stand for the root group.
  EXPECT_EQ(catalogue.find(""), nullptr);
}

TEST(CatalogueParse, UnsupportedCodeHasAnEmptyCatalogue) {
  // An unknown language code gives a usable catalogue without keys, not an error, and does not
  // switch to English. The empty code behaves the same way.
  EXPECT_TRUE(Catalogue::builtIn("de").leafKeys().empty());
  EXPECT_TRUE(Catalogue::builtIn("").leafKeys().empty());
}

}  // namespace
}  // namespace velmora::shell
