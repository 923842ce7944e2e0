/*
 * Builds seven demo projects from a fixed table, complete with tasks and a formatted document.
 * demoProjects walks the table and build turns each entry into a project, with paragraph and
 * heading producing the document nodes. Ages in the table are days counted back from the time the
 * caller passes in, so the same time gives the same data. Each task exists twice, as a record and
 * as a highlighted list item, and the two are tied together by shared ids. The store's state is
 * not touched here.
 */
#include "app/store/seed_projects.h"

#include <string>

#include "app/documents/document_model.h"

namespace velmora::store {

namespace {

using documents::makeMark;
using documents::makeNode;
using documents::makeText;

// The text serves both as the task's text and as its list item in the document. ageDays sets the
// creation time, counted back from the caller's time.
struct DemoTask {
  const char* text;
  int ageDays;
  bool done;
};

// A paragraph of text runs; "*…*" runs are bold, "_…_" runs italic.
struct Run {
  // Used exactly as written: styling comes from the style field, not from characters in the text.
  const char* text;
  // The default lets the table give plain runs as text alone.
  char style = 0;  // 0, 'b' or 'i'
};

struct Section {
  int level;
  const char* heading;
  std::vector<Run> body;  // empty for the task list section
};

// The table fills these fields by position, so adding or reordering a field means changing each
// entry with it.
struct DemoSpec {
  const char* id;
  // Prefix for task and mark ids, so it has to differ between entries to keep those ids distinct.
  const char* key;
  const char* name;
  // The top heading inside the document, which may differ from the project name: "API Integration"
  // is headed "API Integration Project".
  const char* title;
  int createdDaysAgo;
  int updatedDaysAgo;
  std::vector<Run> intro;
  std::vector<Section> sections;  // the first one with an empty body holds the tasks
  bool orderedList;
  std::vector<DemoTask> tasks;
  const char* quote;
};

// Makes one text node per run and adds no space between them, so spaces must be part of the run
// texts. The intro of proj-ws has five runs and gives five nodes, the second bold and the fourth
// italic.
Json paragraph(const std::vector<Run>& runs) {
  Json content = Json::array();
  for (const Run& r : runs) {
    Json marks = Json::array();
    if (r.style == 'b') marks.push_back(makeMark("bold"));
    if (r.style == 'i') marks.push_back(makeMark("italic"));
    content.push_back(makeText(r.text, std::move(marks)));
  }
  return makeNode("paragraph", std::move(content));
}

Json heading(int level, const char* text) {
  return makeNode("heading", Json::array({makeText(text)}), Json{{"level", level}});
}

// The table is built on the first call and then shared; the returned reference stays valid for
// later calls.
const std::vector<DemoSpec>& specs() {
  static const std::vector<DemoSpec> kSpecs = {
      {"proj-ws", "ws", "Website Redesign", "Website Redesign", 28, 2,
       {{"A full refresh of the public website, focused on "}, {"accessibility", 'b'},
        {" and a navigation that "}, {"new visitors", 'i'}, {" understand at once."}},
       {{2, "Scope", {}}, {2, "Timeline", {{"Design sign-off in three weeks, then a staged rollout page by page."}}}},
       false,
       {{"Audit current site accessibility", 28, true},
        {"Design new navigation structure", 25, false},
        {"Build responsive grid system", 22, false},
        {"Migrate content to new CMS", 20, false}},
       "Good design is as little design as possible."},
      {"proj-ma", "ma", "Mobile App MVP", "Mobile App MVP", 25, 1,
       {{"The first release of the food ordering app: "}, {"search, order, pay", 'b'},
        {" — and nothing that can wait for "}, {"version two", 'i'}, {"."}},
       {{2, "Core Features", {}},
        {2, "Tech Stack", {{"A cross-platform client, a small API service and managed push delivery."}}}},
       true,
       {{"Implement user authentication flow", 25, true},
        {"Build restaurant search and filtering", 23, false},
        {"Create order checkout process", 21, false},
        {"Set up push notification service", 18, false},
        {"Design onboarding screens", 15, false}},
       "Ship the smallest thing that teaches us the most."},
      {"proj-api", "api", "API Integration", "API Integration Project", 20, 3,
       {{"Connecting the platform to its "}, {"payment", 'b'}, {", "}, {"SMS", 'b'}, {" and "},
        {"e-mail", 'b'}, {" providers behind one internal interface."}},
       {{2, "Integration Plan", {}},
        {2, "Security Requirements", {{"Keys live in the secret store, webhooks are verified and every call is "},
                                      {"logged without personal data", 'i'}, {"."}}}},
       false,
       {{"Integrate Stripe payment processing", 20, true},
        {"Set up Twilio SMS notifications", 18, false},
        {"Configure SendGrid email templates", 15, false}},
       "Every integration is a promise to keep working."},
      {"proj-dd", "dd", "Data Dashboard", "Analytics Data Dashboard", 18, 4,
       {{"One place where the team reads its numbers "}, {"live", 'b'}, {", instead of "},
        {"weekly spreadsheets", 'i'}, {"."}},
       {{2, "Features", {}},
        {2, "Data Sources", {{"The orders database, the product events stream and the billing exports."}}}},
       false,
       {{"Build real-time chart components", 18, false},
        {"Implement CSV/PDF export", 16, true},
        {"Add role-based access control", 14, false},
        {"Create date range filter logic", 12, false}},
       "What gets measured gets managed."},
      {"proj-ec", "ec", "E-commerce Platform", "E-commerce Platform Launch", 15, 1,
       {{"Launching the online shop with a catalogue, a "}, {"persistent cart", 'b'},
        {" and promotions the marketing team can run "}, {"on their own", 'i'}, {"."}},
       {{2, "Key Modules", {}},
        {2, "Performance Goals", {{"Product pages under "}, {"one second", 'b'},
                                  {" on a mid-range phone; checkout never blocks on inventory."}}}},
       false,
       {{"Design product catalog pages", 15, true},
        {"Build shopping cart with persistence", 13, false},
        {"Implement inventory tracking system", 11, false},
        {"Create discount and promo code engine", 9, false},
        {"Set up order confirmation emails", 7, false}},
       "The best checkout is the one nobody notices."},
      {"proj-ci", "ci", "CI/CD Pipeline", "CI/CD Pipeline Setup", 12, 2,
       {{"Every change "}, {"built, tested and deployable", 'b'}, {" within minutes, "},
        {"without manual steps", 'i'}, {"."}},
       {{2, "Infrastructure", {}},
        {2, "Deployment Strategy", {{"Merges to main deploy to staging; tagged releases roll out to production "
                                     "behind a health check."}}}},
       false,
       {{"Configure GitHub Actions workflows", 12, false},
        {"Write Dockerfiles for all services", 10, false},
        {"Set up staging environment", 8, true},
        {"Add automated E2E test suite", 6, false}},
       "If it hurts, do it more often."},
      {"proj-ur", "ur", "User Research Portal", "User Research Portal", 8, 1,
       {{"A shared home for "}, {"interviews", 'b'}, {", notes and the "}, {"insights", 'i'},
        {" they lead to."}},
       {{2, "Core Capabilities", {}},
        {2, "Insight Management", {{"Notes are tagged as they are taken, so patterns show up across interviews."}}},
        {3, "Integration Points", {{"Calendar invitations, the video call tool and the product backlog."}}}},
       false,
       {{"Build interview scheduling calendar", 8, false},
        {"Create note-taking interface", 6, true},
        {"Implement insight tagging system", 4, false}},
       "Fall in love with the problem, not the solution."},
  };
  return kSpecs;
}

// Tasks come first because the document embeds their list. The document is then put together in
// reading order: title, intro, sections, closing quote.
Project build(const DemoSpec& spec, int64_t t) {
  Project p;
  p.id = spec.id;
  p.name = spec.name;
  // For proj-ws this is 28 days before t, with the last update 2 days before t. In the table no
  // task is older than its project, so keep ageDays at or below createdDaysAgo.
  p.createdAt = t - spec.createdDaysAgo * kDayMs;
  p.updatedAt = t - spec.updatedDaysAgo * kDayMs;
  Json items = Json::array();
  for (size_t i = 0; i < spec.tasks.size(); ++i) {
    const DemoTask& d = spec.tasks[i];
    // Numbering starts at 1, so the first task of proj-ws gets the ids ws-t1 and ws-m1. The ids
    // follow position: reordering tasks in the table gives them different ids.
    const std::string n = std::to_string(i + 1);
    Task task;
    task.id = std::string(spec.key) + "-t" + n;
    task.markId = std::string(spec.key) + "-m" + n;
    task.text = d.text;
    task.createdAt = t - d.ageDays * kDayMs;
    if (d.done) {
      task.status = TaskStatus::kDone;
      // The table has no completion age, so a done task counts as completed at the moment it was
      // created.
      task.completedAt = task.createdAt;
    }
    // Carries the same two ids as the task record, which is what links the highlighted text to it.
    // It must be built before the task is moved into the project below.
    Json mark = makeMark("taskHighlight", Json{{"taskId", task.id}, {"markId", task.markId}});
    items.push_back(makeNode("listItem", Json::array({makeNode(
                                             "paragraph", Json::array({makeText(d.text, Json::array({mark}))}))})));
    p.tasks.push_back(std::move(task));
  }
  Json content = Json::array({heading(1, spec.title), paragraph(spec.intro)});
  for (const Section& s : spec.sections) {
    content.push_back(heading(s.level, s.heading));
    // A section with an empty body receives the whole task list. Each table entry has exactly one
    // such section; a second would repeat the list with the same ids.
    if (s.body.empty())
      content.push_back(makeNode(spec.orderedList ? "orderedList" : "bulletList", items));
    else
      content.push_back(paragraph(s.body));
  }
  // The quote is wrapped in a paragraph as a single plain run, so the blockquote holds a block
  // rather than bare text.
  content.push_back(makeNode("blockquote", Json::array({paragraph({{spec.quote}})})));
  p.content = makeNode("doc", std::move(content));
  return p;
}

}  // namespace

// t is in milliseconds, like the stored times derived from it. The projects come back in table
// order, oldest first, and each call builds new ones with the same fixed ids.
std::vector<Project> demoProjects(int64_t t) {
  std::vector<Project> out;
  for (const DemoSpec& spec : specs()) out.push_back(build(spec, t));
  return out;
}

}  // namespace velmora::store
