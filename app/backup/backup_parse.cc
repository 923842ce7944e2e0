#include "app/backup/backup_parse.h"

#include <algorithm>
#include <string>

#include "app/db/ordered_json_builder.h"

namespace velmora::store {

namespace {

std::string lineAndColumn(std::string_view text, size_t position) {
  position = std::min(position, text.size());
  const std::string_view before = text.substr(0, position);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lastBreak = before.rfind('\n');
  const size_t column = lastBreak == std::string_view::npos ? position : position - lastBreak - 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool onlyWhitespace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

Result<Json> parseBackupJson(std::string_view text, const BackupLimits& limits) {
  if (onlyWhitespace(text)) return Result<Json>::Error("Invalid backup: the file is empty.");
  if (text.size() > limits.maxBytes) {
    return Result<Json>::Error("Invalid backup: the file is larger than " +
                               std::to_string(limits.maxBytes >> 20) + " MB.");
  }
  OrderedJsonBuilder builder(JsonBuildLimits{limits.maxDepth, limits.maxValues});
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) return std::move(builder.result());
  if (builder.stopped() == JsonBuildStop::kTooManyValues) {
    return Result<Json>::Error("Invalid backup: the file holds more than " + std::to_string(limits.maxValues) + " values.");
  }
  if (builder.stopped() == JsonBuildStop::kTooDeep) {
    return Result<Json>::Error("Invalid backup: the data is nested more than " + std::to_string(limits.maxDepth) +
                               " levels deep.");
  }
  const size_t at = builder.errorAt().value_or(text.size());
  if (at >= text.size()) return Result<Json>::Error("Invalid backup: the file ends too early (it may be truncated).");
  return Result<Json>::Error("Invalid backup: the file is not valid JSON (" + lineAndColumn(text, at) + ").");
}

}  // namespace velmora::store
