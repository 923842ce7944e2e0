// Brings the database schema up to date from the migrations compiled into the
// program (cloud/schema/*.sql, in file-name order). Each migration runs in its
// own transaction and is recorded in `schema_migrations`; an advisory lock
// keeps instances that start together from applying one twice.
#pragma once

#include <string>
#include <vector>

#include <pqxx/connection>

namespace velmora::cloud {

// Names of the migrations that were applied now (empty when up to date).
// Throws pqxx exceptions on failure; nothing of a failed migration stays.
std::vector<std::string> ApplyMigrations(pqxx::connection& conn);

}  // namespace velmora::cloud
