/*
 * Builds both kinds of outcome and writes them as JSON. text() spells the envelope by hand, so a
 * change to the members in toJson() must be repeated there.
 */
#include "app/ai/tool_outcome.h"

namespace velmora::ai {

ToolOutcome ToolOutcome::success(Json result) {
  ToolOutcome o;
  o.ok = true;
  o.result = std::move(result);
  return o;
}

ToolOutcome ToolOutcome::failure(std::string error) {
  ToolOutcome o;
  o.error = std::move(error);
  return o;
}

Json ToolOutcome::toJson() const {
  Json out = Json::object();
  out["ok"] = ok;
  if (ok) {
    out["result"] = result;
  } else {
    out["error"] = error;
  }
  return out;
}

std::string ToolOutcome::text() const {
  // Written piecewise: toJson() would copy a result of thousands of summaries first.
  const auto dump = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
  if (!ok) return R"({"ok":false,"error":)" + dump(Json(error)) + "}";
  return R"({"ok":true,"result":)" + dump(result) + "}";
}

}  // namespace velmora::ai
