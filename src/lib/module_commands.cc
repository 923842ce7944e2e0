#include "src/lib/module_commands.h"

namespace velmora::lib {

void registerModuleCommands(AppContext& app) {
  (void)app;  // modules join here as they land
}

}  // namespace velmora::lib
