// ToolOutcome: how every tool call ends, {ok: true, result} or
// {ok: false, error}, handed to the bridge as compact JSON text.
#pragma once

#include <stdexcept>
#include <string>

#include "app/core/json.h"

namespace velmora::ai {

struct ToolOutcome {
  bool ok = false;
  Json result;        // when ok
  std::string error;  // when !ok

  static ToolOutcome success(Json result);
  static ToolOutcome failure(std::string error);

  Json toJson() const;
  // Compact; text that is not valid UTF-8 is written with replacement characters.
  std::string text() const;
};

// Raised by a routine to end the call with `what()` as the failure message.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora::ai
