#include "cloud/table_specs.h"

namespace velmora::cloud {

namespace {

const std::vector<TableSpec>& Tables() {
  static const std::vector<TableSpec> tables = {
      {"projects",
       {{"id", "text"},
        {"name", "text"},
        {"content", "json"},
        {"canvas", "json"},
        {"kind", "text"},
        {"folder_id", "text"},
        {"text_color", "text"},
        {"fill_color", "text"},
        {"status_colors", "json"},
        {"date_key", "text"},
        {"created_at", "bigint"},
        {"updated_at", "bigint"},
        {"deleted_at", "bigint"}},
       "id"},
      {"folders",
       {{"id", "text"},
        {"name", "text"},
        {"is_open", "boolean"},
        {"parent_id", "text"},
        {"created_at", "bigint"},
        {"updated_at", "bigint"},
        {"deleted_at", "bigint"}},
       "id"},
      {"tasks",
       {{"id", "text"},
        {"project_id", "text"},
        {"text", "text"},
        {"mark_id", "text"},
        {"status", "text"},
        {"priority", "text"},
        {"due_date", "bigint"},
        {"due_has_time", "boolean"},
        {"created_at", "bigint"},
        {"completed_at", "bigint"},
        {"updated_at", "bigint"},
        {"deleted_at", "bigint"}},
       "id"},
      {"images",
       {{"hash", "text"},
        {"data", "text"},
        {"content_type", "text"},
        {"size", "bigint"},
        {"created_at", "bigint"},
        {"updated_at", "bigint"},
        {"deleted_at", "bigint"}},
       "hash",
       false},
      {"kv_settings",
       {{"key", "text"}, {"value", "json"}, {"created_at", "bigint"}, {"updated_at", "bigint"}, {"deleted_at", "bigint"}},
       "key",
       false},
      {"push_subscriptions",
       {{"endpoint", "text"}, {"p256dh", "text"}, {"auth", "text"}, {"created_at", "bigint"}, {"updated_at", "bigint"}},
       "endpoint",
       true,
       false},
  };
  return tables;
}

}  // namespace

const TableSpec* FindTable(const std::string& name) {
  for (const TableSpec& t : Tables())
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace velmora::cloud
