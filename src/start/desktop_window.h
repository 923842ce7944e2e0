// The desktop window: GTK 3 with one WebKitGTK web view showing the embedded
// UI from the app's own scheme, the command bridge as a script-message handler
// with reply, and core events delivered by evaluating a dispatch call. Files
// the page saves (its blob: downloads) go where the user picks in the save
// dialog; a close request lets the page send its pending changes first.
//
// Thread: everything here runs on the GTK main thread; results and events
// coming from the core thread hop over with g_idle_add.
#pragma once

#include "src/lib/app_context.h"

namespace velmora::lib {

// Opens the window and runs the GTK main loop until the window closes or the
// process gets SIGINT/SIGTERM. Returns the process exit code.
int runDesktopWindow(AppContext& app);

}  // namespace velmora::lib
