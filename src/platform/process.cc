/*
 * Keeps a copy of the startup arguments and later replaces the process image, passing them on
 * again.
 */
#include "src/platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {

namespace {
std::vector<std::string>& savedArgs() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void rememberCommandLine(int argc, char** argv) {
  savedArgs().assign(argv, argv + argc);
}

Status relaunch() {
  std::vector<std::string> args = savedArgs();
  if (args.empty()) return Status::Error("relaunch: command line unknown");
  std::vector<char*> argv;
  // These pointers refer into args, which must stay unchanged until execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // This path names the running binary, so neither argv[0] nor the working directory matters.
  execv("/proc/self/exe", argv.data());
  return Status::Error(std::string("relaunch failed: ") + std::strerror(errno));
}

}  // namespace velmora::platform
