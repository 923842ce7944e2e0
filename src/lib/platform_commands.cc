/*
 * Turns platform services into commands on the context's registry. The handlers that use a service
 * hold their own shared_ptr to it, so the PlatformServices value can go away once registration is
 * done. Notification calls answer on the spot, the outbound fetch answers later from a worker
 * thread, and relaunch answers without waiting for the shutdown it sets going.
 */
#include "src/lib/platform_commands.h"

#include <iostream>
#include <thread>

#include "src/platform/process.h"

namespace velmora::lib {

namespace {

// Any value other than kGranted reads as "denied", so callers see just two answers.
const char* permissionText(platform::NotificationPermission p) {
  return p == platform::NotificationPermission::kGranted ? "granted" : "denied";
}

}  // namespace

PlatformServices makeLinuxPlatformServices() {
  return {std::make_shared<platform::LibnotifyService>(), std::make_shared<platform::CurlHttpClient>()};
}

void registerPlatformCommands(AppContext& app, PlatformServices services) {
  using core::ArgType;
  auto notifications = services.notifications;
  auto http = services.http;
  core::CommandRegistry& registry = app.registry();

  registry.add({"notificationPermission", {}, [notifications](const Json&) {
                  return Json(permissionText(notifications->permission()));
                }});
  registry.add({"requestNotificationPermission", {}, [notifications](const Json&) {
                  return Json(permissionText(notifications->requestPermission()));
                }});
  registry.add({"showNotification",
                {{"title", ArgType::kString}, {"body", ArgType::kString}},
                [notifications](const Json& args) {
                  Status s = notifications->show(args["title"].get<std::string>(), args["body"].get<std::string>());
                  if (!s.ok()) throw core::CommandError(s.message());
                  return Json();
                }});
  // The plain handler is null here and the reply callback stands in for a return value; the two
  // branches below each call it once, from the worker thread.
  registry.add(
      {"httpFetch", {{"url", ArgType::kString}}, nullptr, [http](const Json& args, core::CommandSpec::Reply reply) {
         // Copied out before the thread starts, because args is a reference that belongs to the
         // caller.
         std::string url = args["url"].get<std::string>();
         // The request blocks for up to 30 s; the core thread never waits on it.
         std::thread([http, url, reply] {
           auto r = http->get(url);
           if (!r.ok()) {
             reply(core::InvokeResult::failure(r.message()));
             return;
           }
           reply(core::InvokeResult::success(Json{{"status", r.value().status}, {"body", r.value().body}}));
         }).detach();
       }});
  registry.add({"pagePainted", {{"transport", ArgType::kString, false}}, [](const Json& args) {
                  std::string transport = args.value("transport", "");
                  std::cout << "velmora: page painted (" << (transport.empty() ? "unknown" : transport) << ")"
                            << std::endl;
                  return Json();
                }});
  // Leaves the shutdown to a posted task, which moves it to a thread of its own so that the loop
  // is not held up by app.shutdown().
  registry.add({"relaunch", {}, [&app](const Json&) -> Json {
                  // The new process must find every write on disk.
                  app.loop().post([&app] {
                    std::thread([&app] {
                      app.shutdown();
                      // Any return counts as a failed relaunch: the app is already shut down, so
                      // all that is left is to print the reason and exit with 1.
                      Status s = platform::relaunch();
                      std::cerr << "velmora: " << s.message() << std::endl;
                      std::exit(1);
                    }).detach();
                  });
                  return Json();
                }});
}

}  // namespace velmora::lib
