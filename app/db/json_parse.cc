/*
 * Runs the text through nlohmann's SAX parser into an OrderedJsonBuilder, reporting a rejected
 * parse and a thrown exception alike as nullopt.
 */
#include "app/db/json_parse.h"

#include "app/db/ordered_json_builder.h"

namespace velmora::store {

std::optional<Json> parseJson(std::string_view text) {
  OrderedJsonBuilder builder;
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return std::move(builder.result());
}

}  // namespace velmora::store
