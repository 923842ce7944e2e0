// The domain records in one include: Project, Task, Folder, AppSettings, their
// enumerations, identifiers and the absent / null / value field type.
//
// Records are plain values. Every function here is pure apart from newId's
// random source, keeps no state and may be called from any thread; none reads
// the clock (times are passed in as milliseconds since the epoch, UTC).
#pragma once

#include "app/records/enums.h"
#include "app/records/folder.h"
#include "app/records/new_id.h"
#include "app/records/project.h"
#include "app/records/read_warnings.h"
#include "app/records/settings.h"
#include "app/records/task.h"
#include "app/records/tri_state.h"
