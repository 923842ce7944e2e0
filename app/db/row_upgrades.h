// The row changes of the schema upgrades, on raw JSON rows, and the loop that
// applies one of them to every row of a table.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/rows.h"

namespace velmora::store {

// Version 2: a folder row without `parentId` gets `parentId` null. Returns
// whether the row changed.
bool fillFolderParent(Json& folder);

// Version 4: a task whose `dueDate` is a number and whose `dueHasTime` is not
// true gets the last millisecond (23:59:59.999) of that instant's calendar day
// in `zone`. Instants outside the representable range are left alone.
bool reanchorDateOnlyDue(Json& task, std::string_view zone);

// Version 5: a row without `updatedAt` gets `createdAt` when that is a
// number, else `nowMs`.
bool fillUpdatedAt(Json& row, int64_t nowMs);

// Applies `change` to every row of `table` and writes back the rows it
// changed. A row whose JSON does not parse is left as it is, with a warning
// naming its key. Reads in pages, so memory stays bounded on big tables.
Status upgradeEachRow(Database& db, Table table, const std::function<bool(Json&)>& change);

}  // namespace velmora::store
