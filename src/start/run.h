// The process entry's one routine: parse options, prepare the data folder,
// start the core, then open the window or serve the browser mode.
#pragma once

namespace velmora::lib {

int run(int argc, char** argv);

}  // namespace velmora::lib
