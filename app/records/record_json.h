// Helpers shared by the record readers and writers (not part of the public
// record API).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/records/read_warnings.h"
#include "app/records/tri_state.h"

namespace velmora::store::detail {

// A JSON number as an instant (fractions truncated toward zero); nullopt for
// anything else or a number outside the int64 range.
std::optional<int64_t> instantOf(const velmora::Json& v);

// Short text of a value for warnings ("\"x\"", "42", "object", ...).
std::string describe(const velmora::Json& v);

void warn(ReadWarnings* warnings, std::string_view what, std::string_view id, std::string_view message);

// The members of `obj` whose keys are not in `known`, in their order.
velmora::Json extrasOf(const velmora::Json& obj, std::initializer_list<std::string_view> known);
// Appends the members of `extra` whose keys `out` does not have yet.
void appendExtras(velmora::Json& out, const velmora::Json& extra);

// absent / null / number; any other value is absent with a warning.
TriState<int64_t> readTriInstant(const velmora::Json& obj, const char* key, std::string_view what,
                                 std::string_view id, ReadWarnings* warnings);
// absent / null / string; any other value is absent with a warning.
TriState<std::string> readTriString(const velmora::Json& obj, const char* key, std::string_view what,
                                    std::string_view id, ReadWarnings* warnings);
// string -> value; absent or null -> nullopt; other -> nullopt with a warning.
std::optional<std::string> readNullableString(const velmora::Json& obj, const char* key, std::string_view what,
                                              std::string_view id, ReadWarnings* warnings);

void putTriInstant(velmora::Json& out, const char* key, const TriState<int64_t>& v);
void putTriString(velmora::Json& out, const char* key, const TriState<std::string>& v);
velmora::Json nullableString(const std::optional<std::string>& v);
velmora::Json nullableInstant(const std::optional<int64_t>& v);

}  // namespace velmora::store::detail
