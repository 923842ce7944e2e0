// The account and the sync engine (app/sync) over the installed store, with
// the backend address and key of the build or the environment
// (VELMORA_BACKEND_URL, VELMORA_BACKEND_KEY); without a key sync is "not
// configured" and the account commands answer so.
#pragma once

#include "src/lib/app_context.h"
#include "src/lib/install_library.h"

namespace velmora::lib {

// REQUIRES: called before app.start(), after installStore.
void installSync(AppContext& app, InstalledStore store);

}  // namespace velmora::lib
