/*
 * Takes the process from its command line to an exit code. run parses the options, prepares the
 * data folder, builds the AppContext on it, registers the commands and starts it, then gives the
 * thread to the desktop window or to runBrowserMode until either ends. Bad options return 2, a
 * failed setup step returns 1. In browser mode a signal writes a byte to gSignalPipe, a watcher
 * thread reads it and stops the server, and the thread that called run goes on to the shutdown.
 */
#include "src/start/run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "app/db/data_dir.h"
#include "src/lib/app_context.h"
#include "src/lib/cli.h"
#include "src/lib/module_commands.h"
#include "src/platform/app_info.h"
#include "src/platform/process.h"
#include "src/serve/browser_server.h"
#ifdef VELMORA_HAS_DESKTOP
#include "src/start/desktop_window.h"
#endif

namespace velmora::lib {

namespace {

// A variable that is set but empty counts as no display.
bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

void announceReadyPages(AppContext& app) {
  app.onPageReady = [](const std::string& transport) {
    std::cout << "velmora: page ready (" << (transport.empty() ? "unknown" : transport) << ")" << std::endl;
  };
}

// Read end, then write end. Global because a signal handler gets little more than the signal
// number; both stay -1 until runBrowserMode opens the pipe.
int gSignalPipe[2] = {-1, -1};

void onShutdownSignal(int) {
  char byte = 1;
  // Async-signal-safe: the watcher thread does the real work.
  [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

int runBrowserMode(AppContext& app, int port) {
  serve::BrowserServer server(app, serve::makeToken());
  auto bound = server.bind(port);
  if (!bound.ok()) {
    std::cerr << "velmora: " << bound.message() << std::endl;
    return 1;
  }
  std::cout << "Velmora is running in browser mode. Open this address:" << std::endl;
  std::cout << server.pageUrl() << std::endl;

  // SIGINT and SIGTERM only wake a watcher thread, so the shutdown path runs
  // as ordinary code whichever thread the signal lands on.
  if (pipe(gSignalPipe) != 0) {
    std::cerr << "velmora: cannot watch for signals" << std::endl;
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = onShutdownSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::thread watcher([&server] {
    char byte = 0;
    // A signal handled on this thread can break the read off with EINTR, which is no wake-up byte,
    // so it tries again.
    while (read(gSignalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });

  server.run();
  app.shutdown();
  onShutdownSignal(0);  // ends the watcher if the server stopped on its own
  // The watcher holds a reference to server, a local, so the join has to come before the return;
  // destroying a std::thread that is still joinable would also end the process.
  watcher.join();
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  platform::rememberCommandLine(argc, argv);
  auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.ok()) {
    std::cerr << "velmora: " << options.message() << "\n\n" << usageText();
    return 2;
  }
  if (options.value().help) {
    std::cout << usageText();
    return 0;
  }
  if (options.value().version) {
    std::cout << platform::kProductName << " " << platform::kVersion << std::endl;
    return 0;
  }
  // An empty option becomes nullopt, so the resolver can tell a missing folder from a given one.
  auto dataDir =
      store::resolveDataDir(options.value().dataDir.empty() ? std::nullopt : std::optional(options.value().dataDir));
  if (!dataDir.ok()) {
    std::cerr << "velmora: " << dataDir.message() << std::endl;
    return 1;
  }
  if (Status made = store::ensureDataDir(dataDir.value()); !made.ok()) {
    std::cerr << "velmora: " << made.message() << std::endl;
    return 1;
  }
  std::error_code absoluteError;
  dataDir.value() = std::filesystem::absolute(dataDir.value(), absoluteError).string();

  bool browser = options.value().serve;
#ifdef VELMORA_HAS_DESKTOP
  if (!browser && !hasDisplay()) {
    std::cout << "velmora: no display found, starting in browser mode" << std::endl;
    browser = true;
  }
#else
  if (!browser) std::cout << "velmora: built without the desktop window, starting in browser mode" << std::endl;
  browser = true;
#endif
  AppContext app(dataDir.value());
  try {
    registerModuleCommands(app);
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << e.what() << std::endl;
    return 1;
  }
  announceReadyPages(app);
  app.start();
#ifdef VELMORA_HAS_DESKTOP
  if (!browser) return runDesktopWindow(app);
#endif
  return runBrowserMode(app, options.value().port);
}

}  // namespace velmora::lib
