/*
 * Picks the data directory, creates it when missing and names the database file in it, reporting
 * failure as a value.
 */
#include "app/db/data_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmora::store {

Result<std::string> resolveDataDir(const std::optional<std::string>& override) {
  // An empty value counts as not given; any other is used as it stands, relative or not.
  if (override && !override->empty()) return *override;
  // The XDG rules ignore relative values.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/velmora";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/velmora";
  return Result<std::string>::Error("Cannot find a data directory: neither XDG_DATA_HOME nor HOME is set");
}

Status ensureDataDir(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error during this check reads as "does not exist", so create_directories below gets to
  // report the cause.
  if (fs::exists(dir, ec)) {
    if (fs::is_directory(dir, ec)) return Status::Ok();
    return Status::Error("The data directory " + dir + " exists but is not a directory");
  }
  fs::create_directories(dir, ec);
  if (ec) return Status::Error("Cannot create the data directory " + dir + ": " + ec.message());
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return Status::Ok();
}

std::string databasePath(const std::string& dir) {
  // Both "/data" and "/data/" give "/data/velmora.db".
  if (!dir.empty() && dir.back() == '/') return dir + std::string(kDatabaseFileName);
  return dir + "/" + std::string(kDatabaseFileName);
}

}  // namespace velmora::store
