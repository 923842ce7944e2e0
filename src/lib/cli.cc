/*
 * Reads the arguments from left to right into Options and stops at the first one it cannot accept.
 * A repeated option keeps its last value. The list must not include the program name, which would
 * be refused as an unknown option.
 */
#include "src/lib/cli.h"

#include <charconv>

namespace velmora::lib {

std::string usageText() {
  return "usage: velmora [--serve] [--port N] [--data-dir DIR]\n"
         "\n"
         "  --serve          serve the interface to a browser on 127.0.0.1 instead of\n"
         "                   opening the desktop window (chosen by itself without a display)\n"
         "  --port N         port for --serve, 1-65535 (default: a free port)\n"
         "  --data-dir DIR   where the data lives (default: $XDG_DATA_HOME/velmora,\n"
         "                   that is ~/.local/share/velmora)\n"
         "  --version        print the version\n"
         "  --help           print this text\n";
}

Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes both spellings: "--port=80" and "--port 80" give "80", "--port=" gives an empty
    // string, and a final "--port" gives nothing. The second form advances i past the value, so
    // call this once per option.
    auto value = [&](const std::string& flag) -> std::optional<std::string> {
      if (a.rfind(flag + "=", 0) == 0) return a.substr(flag.size() + 1);
      if (a == flag && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (a == "--serve") {
      o.serve = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
      auto v = value("--port");
      int port = 0;
      // Comparing the end pointer refuses trailing text such as "80x". On overflow from_chars
      // consumes the digits but leaves port at 0, which the range test then refuses.
      if (!v || v->empty() ||
          std::from_chars(v->data(), v->data() + v->size(), port).ptr != v->data() + v->size() || port < 1 ||
          port > 65535) {
        return Result<Options>::Error("--port needs a number from 1 to 65535");
      }
      o.port = port;
    } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
      auto v = value("--data-dir");
      if (!v || v->empty()) return Result<Options>::Error("--data-dir needs a folder");
      o.dataDir = *v;
    } else {
      return Result<Options>::Error("unknown option: " + a);
    }
  }
  return o;
}

}  // namespace velmora::lib
