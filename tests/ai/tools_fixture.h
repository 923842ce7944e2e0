// The executor over a real store on a temporary SQLite file, with the search
// service the program uses. The loop runs on the test's thread (VirtualClock).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ai/tool_executor.h"
#include "app/documents/search_service.h"
#include "tests/db/database_test_support.h"
#include "tests/store/store_test_support.h"

namespace velmora::ai::testing {

using store::testing::StoreHarness;
using store::testing::TempDir;

class ToolsTest : public ::testing::Test {
 protected:
  ToolsTest()
      : harness_(dir_.path()),
        search_([this] {
          return documents::SearchRecords{harness_.state().projects, harness_.state().folders, std::nullopt,
                                          [this](const store::Project& p) { return harness_.store().contentOf(p.id); }};
        }),
        executor_(harness_.store(), search_) {
    harness_.hydrate();
  }

  // The outcome as the bridge receives it, parsed back.
  Json call(const std::string& name, const Json& args = Json::object()) {
    Json outcome = Json::parse(executor_.execute(name, args).text());
    harness_.settle();
    return outcome;
  }
  // The result of a call that must succeed.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    Json outcome = call(name, args);
    EXPECT_EQ(outcome["ok"], true) << name << " " << args.dump() << " -> " << outcome.dump();
    return outcome.value("result", Json());
  }
  // The message of a call that must fail.
  std::string error(const std::string& name, const Json& args = Json::object()) {
    Json outcome = call(name, args);
    EXPECT_EQ(outcome["ok"], false) << name << " " << args.dump() << " -> " << outcome.dump();
    return outcome.value("error", "");
  }

  store::ProjectStore& store() { return harness_.store(); }
  const store::StoreState& state() { return harness_.state(); }
  const store::Project* project(const std::string& id) { return store().findProject(id); }
  // The project's document as the store hands it out (a copy).
  Json doc(const std::string& id) {
    const Json* content = store().contentOf(id);
    return content ? *content : Json();
  }

  TempDir dir_;
  StoreHarness harness_;
  documents::SearchService search_;
  ToolExecutor executor_;
};

}  // namespace velmora::ai::testing
