// One line to stderr per call, whole even when threads log at once.
#pragma once

#include <string_view>

namespace velmora::cloud {

void Log(std::string_view line);

}  // namespace velmora::cloud
