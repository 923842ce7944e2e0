/*
 * Takes the program from its command line to an exit code. Options are parsed first, then the data
 * directory is prepared, and only then is the context built, given its commands and page callback,
 * and started. Control ends either in the desktop window or in the browser server, which runs
 * until it is stopped and then shuts the app down.
 */
#include "src/lib/run.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "src/lib/app_context.h"
#include "src/lib/cli.h"
#include "src/lib/data_dir.h"
#include "src/lib/module_commands.h"
#include "src/platform/app_info.h"
#include "src/platform/process.h"
#include "src/serve/browser_server.h"
#ifdef VELMORA_HAS_DESKTOP
#include "src/lib/desktop_window.h"
#endif

namespace velmora::lib {

namespace {

// A variable that is set but empty counts as no display, the same as one that is missing.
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

int runBrowserMode(AppContext& app, int port) {
  // SIGINT and SIGTERM are taken by one thread with sigwait, so the shutdown
  // path runs as ordinary code rather than inside a signal handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  serve::BrowserServer server(app, serve::makeToken());
  auto bound = server.bind(port);
  if (!bound.ok()) {
    std::cerr << "velmora: " << bound.message() << std::endl;
    return 1;
  }
  std::cout << "Velmora is running in browser mode. Open this address:" << std::endl;
  std::cout << server.pageUrl() << std::endl;

  // server.run() below blocks this thread, so a second one waits for the signal and calls stop()
  // to make it return.
  std::thread signalThread([&server, signals] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  server.run();
  app.shutdown();
  // Wake the signal thread if the server ended on its own.
  pthread_kill(signalThread.native_handle(), SIGTERM);
  signalThread.join();
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  platform::rememberCommandLine(argc, argv);
  // argv[0], the program's own name, is left out of what the parser sees.
  auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.ok()) {
    std::cerr << "velmora: " << options.message() << "\n\n" << usageText();
    // A bad command line exits with 2, while a data directory or port that cannot be used exits
    // with 1.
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
  auto dataDir = prepareDataDir(options.value().dataDir);
  if (!dataDir.ok()) {
    std::cerr << "velmora: " << dataDir.message() << std::endl;
    return 1;
  }

  // Commands and the page callback go in before start(), so that they are in place by the time it
  // runs.
  AppContext app(dataDir.value());
  registerModuleCommands(app);
  announceReadyPages(app);
  app.start();

  bool browser = options.value().serve;
#ifdef VELMORA_HAS_DESKTOP
  if (!browser && !hasDisplay()) {
    std::cout << "velmora: no display found, starting in browser mode" << std::endl;
    browser = true;
  }
  if (!browser) return runDesktopWindow(app);
#else
  if (!browser) std::cout << "velmora: built without the desktop window, starting in browser mode" << std::endl;
#endif
  return runBrowserMode(app, options.value().port);
}

}  // namespace velmora::lib
