/*
 * Checks how command arguments are judged against a schema and what a registry answers when a
 * command runs, refuses or crashes. The first two tests feed tables of JSON texts straight to
 * checkArgs; the others register small lambdas and go through the registry, which makes the same
 * check before a lambda runs. Failures come back as an InvokeResult with ok false and an error
 * text, not as an exception. A command either returns its result or is handed a reply callback;
 * the second kind needs invokeAsync, and invoke refuses it.
 */
#include "app/core/command_registry.h"

#include <gtest/gtest.h>

namespace velmora::core {
namespace {

// One table row. The text in args is parsed before the check, so it must be valid JSON even in a
// row that is to be refused.
struct ArgCase {
  const char* what;
  const char* args;  // JSON text
  bool accepted;
};

// The schema of a command that takes a port and a token, as the bridge's start command does.
const std::vector<ArgSpec> kStartSchema = {{"port", ArgType::kUInt16}, {"token", ArgType::kString}};

// The value counts as well as the JSON type: 8765.0 is parsed as a float but accepted as a whole
// number, while 8765.5, -1 and 70000 are numbers that a 16-bit unsigned port cannot hold. Port 0
// and an empty token pass, so the check adds no stricter rule of its own.
TEST(CheckArgs, PortAndToken) {
  const ArgCase cases[] = {
      {"typical", R"({"port": 8765, "token": "abc"})", true},
      {"lowest port", R"({"port": 0, "token": ""})", true},
      {"highest port", R"({"port": 65535, "token": "t"})", true},
      {"whole float", R"({"port": 8765.0, "token": "t"})", true},
      {"extra members ignored", R"({"port": 1, "token": "t", "x": [1]})", true},
      {"negative port", R"({"port": -1, "token": "t"})", false},
      {"fractional port", R"({"port": 8765.5, "token": "t"})", false},
      {"port above 65535", R"({"port": 70000, "token": "t"})", false},
      {"port as string", R"({"port": "8765", "token": "t"})", false},
      {"port null", R"({"port": null, "token": "t"})", false},
      {"port missing", R"({"token": "t"})", false},
      {"token number", R"({"port": 1, "token": 5})", false},
      {"token null", R"({"port": 1, "token": null})", false},
      {"token missing", R"({"port": 1})", false},
      {"arguments not an object", R"([8765, "t"])", false},
      {"arguments a string", R"("port")", false},
  };
  for (const auto& c : cases) {
    auto problem = checkArgs(kStartSchema, Json::parse(c.args));
    // No value from checkArgs means the arguments fit, hence the negation. A row that passes
    // against expectation prints "accepted" in place of a problem text.
    EXPECT_EQ(!problem.has_value(), c.accepted) << c.what << ": " << problem.value_or("accepted");
  }
}

TEST(CheckArgs, TypesOptionalAndNullable) {
  // Name and type are followed by required, then nullable. Leaving out an optional member is fine,
  // but an explicit null is still checked: name accepts it through nullable and value through
  // kAny, while patch refuses it.
  const std::vector<ArgSpec> schema = {
      {"id", ArgType::kUInt64},
      {"flag", ArgType::kBoolean, /*required=*/false},
      {"name", ArgType::kString, /*required=*/false, /*nullable=*/true},
      {"patch", ArgType::kObject, false},
      {"ids", ArgType::kArray, false},
      {"value", ArgType::kAny, false},
      {"ratio", ArgType::kNumber, false},
      {"delta", ArgType::kInteger, false},
  };
  // The largest id is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold
  // exactly, so it must be kept as unsigned.
  const ArgCase cases[] = {
      {"only the required", R"({"id": 0})", true},
      {"largest id", R"({"id": 18446744073709551615})", true},
      {"negative id", R"({"id": -3})", false},
      {"flag as number", R"({"id": 1, "flag": 1})", false},
      {"nullable name null", R"({"id": 1, "name": null})", true},
      {"patch array", R"({"id": 1, "patch": []})", false},
      {"patch null (not nullable)", R"({"id": 1, "patch": null})", false},
      {"ids object", R"({"id": 1, "ids": {}})", false},
      {"any takes null", R"({"id": 1, "value": null})", true},
      {"any takes object", R"({"id": 1, "value": {"a": 1}})", true},
      {"number takes fraction", R"({"id": 1, "ratio": 0.25})", true},
      {"integer refuses fraction", R"({"id": 1, "delta": 0.25})", false},
      {"integer takes negative", R"({"id": 1, "delta": -4})", true},
  };
  for (const auto& c : cases) {
    auto problem = checkArgs(schema, Json::parse(c.args));
    EXPECT_EQ(!problem.has_value(), c.accepted) << c.what << ": " << problem.value_or("accepted");
  }
}

TEST(CommandRegistry, RefusedArgumentsNeverRunTheCommand) {
  CommandRegistry registry;
  // Counts handler runs, so a refusal before the call can be told from a failure inside it.
  int runs = 0;
  registry.add({"start", kStartSchema, [&](const Json& args) {
                  ++runs;
                  return Json(args["port"]);
                }});

  InvokeResult bad = registry.invoke("start", Json::parse(R"({"port": 70000, "token": "t"})"));
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("port"), std::string::npos) << bad.error;
  EXPECT_EQ(runs, 0);

  InvokeResult good = registry.invoke("start", Json::parse(R"({"port": 8765, "token": "t"})"));
  ASSERT_TRUE(good.ok) << good.error;
  EXPECT_EQ(good.result, 8765);
  EXPECT_EQ(runs, 1);
}

TEST(CommandRegistry, FailuresBecomeErrorTexts) {
  CommandRegistry registry;
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void.
  registry.add({"refuse", {}, [](const Json&) -> Json { throw CommandError("Project not found"); }});
  registry.add({"crash", {}, [](const Json&) -> Json { throw std::runtime_error("boom"); }});
  registry.add({"none", {}, [](const Json& args) { return Json(args.is_object()); }});

  EXPECT_EQ(registry.invoke("refuse", Json::object()).toJson().dump(), R"({"ok":false,"error":"Project not found"})");
  // The text of a CommandError is passed on as it is, while another exception gets the command's
  // name in front.
  EXPECT_EQ(registry.invoke("crash", Json::object()).error, "crash failed: boom");
  EXPECT_EQ(registry.invoke("missing", Json::object()).error, "unknown command: missing");
  // Null arguments count as an empty object.
  EXPECT_EQ(registry.invoke("none", Json()).toJson().dump(), R"({"ok":true,"result":true})");
}

}  // namespace
}  // namespace velmora::core

namespace velmora::core {
namespace {

TEST(CommandRegistry, AsynchronousCommandsAnswerOnceThroughTheReply) {
  CommandRegistry registry;
  // Keeps a copy of the reply beyond the handler's return, so the test can answer later.
  CommandSpec::Reply parked;
  registry.add({"later", {{"n", ArgType::kInteger}}, nullptr, [&](const Json& args, CommandSpec::Reply reply) {
                  // Throwing before the reply is used still gives the caller one answer, made from
                  // the exception's text.
                  if (args["n"] == 0) throw CommandError("zero refused");
                  parked = reply;
                }});

  std::vector<InvokeResult> answers;
  auto collect = [&](InvokeResult r) { answers.push_back(std::move(r)); };
  // The string "x" is not an integer, so this call is answered without the handler being entered.
  registry.invokeAsync("later", Json::parse(R"({"n": "x"})"), collect);
  registry.invokeAsync("later", Json::parse(R"({"n": 0})"), collect);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0].ok);  // refused before running
  EXPECT_EQ(answers[1].error, "zero refused");

  registry.invokeAsync("later", Json::parse(R"({"n": 1})"), collect);
  EXPECT_EQ(answers.size(), 2u);  // nothing yet: the command answers when it is done
  parked(InvokeResult::success(Json("done")));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2].result, "done");

  // The synchronous entry point refuses rather than losing the answer.
  EXPECT_FALSE(registry.invoke("later", Json::parse(R"({"n": 1})")).ok);
}

}  // namespace
}  // namespace velmora::core
