/*
 * Picks the data folder and makes sure it exists, handing back its absolute path or an error text.
 */
#include "src/lib/data_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velmora::lib {

std::string defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A variable that is set but empty counts as unset, here and for HOME; otherwise the path would
  // become "/velmora".
  if (xdg && *xdg) return std::string(xdg) + "/velmora";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/velmora";
}

Result<std::string> prepareDataDir(const std::string& requested) {
  namespace fs = std::filesystem;
  fs::path dir = requested.empty() ? fs::path(defaultDataDir()) : fs::path(requested);
  std::error_code ec;
  dir = fs::absolute(dir, ec);
  if (ec) return Result<std::string>::Error("data folder " + requested + ": " + ec.message());
  if (!fs::exists(dir, ec)) {
    // Missing parents are created too, but only the last folder is then narrowed to 0700. A folder
    // that already exists keeps its mode.
    fs::create_directories(dir, ec);
    if (ec) return Result<std::string>::Error("cannot create the data folder " + dir.string() + ": " + ec.message());
    ::chmod(dir.c_str(), 0700);
  } else if (!fs::is_directory(dir, ec)) {
    return Result<std::string>::Error("the data folder " + dir.string() + " is not a folder");
  }
  return dir.string();
}

}  // namespace velmora::lib
