// The domain records in one include: Project, Task, Folder, AppSettings, their
// enumerations, identifiers and the absent / null / value field type.
//
// Records are plain values. Every function here is pure apart from newId's
// random source, keeps no state and may be called from any thread; none reads
// the clock (times are passed in as milliseconds since the epoch, UTC).
#pragma once

#include "app/store/enums.h"
#include "app/store/folder.h"
#include "app/store/new_id.h"
#include "app/store/project.h"
#include "app/store/read_warnings.h"
#include "app/store/settings.h"
#include "app/store/task.h"
#include "app/store/tri_state.h"
