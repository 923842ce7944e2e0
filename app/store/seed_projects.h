// The seven demo projects a first start shows: fixed ids ("proj-ws" …), task
// ids "<key>-t<n>" and mark ids "<key>-m<n>", full documents whose task list
// items carry the tasks' highlights. `t` is the base instant (the start of the
// application); every time is t minus an age in days.
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/project.h"

namespace velmora::store {

inline constexpr int64_t kDayMs = 86'400'000;

std::vector<Project> demoProjects(int64_t t);

}  // namespace velmora::store
