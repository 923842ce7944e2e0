// Registers the commands of every application module on the context. The one
// place that knows which modules the program is made of.
#pragma once

#include "src/lib/app_context.h"

namespace velmora::lib {

void registerModuleCommands(AppContext& app);

}  // namespace velmora::lib
