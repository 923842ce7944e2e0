// ToolOutcome: how every tool call ends, {ok: true, result} or
// {ok: false, error}, handed to the bridge as compact JSON text (text()).
// The same shape as a command's reply, so it is one.
#pragma once

#include <stdexcept>

#include "app/core/command_registry.h"

namespace velmora::ai {

using ToolOutcome = core::InvokeResult;

// Raised by a routine to end the call with `what()` as the failure message.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora::ai
