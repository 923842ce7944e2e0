// Lenient readers of stored rows replace a wrong-typed or unknown field value by
// the field's default instead of failing the row. When the caller passes a
// ReadWarnings*, each such replacement adds one line naming the record id and
// the field, e.g. "task abc: status \"finished\" is not a status; read as not_started".
#pragma once

#include <string>
#include <vector>

namespace velmora::store {

using ReadWarnings = std::vector<std::string>;

}  // namespace velmora::store
