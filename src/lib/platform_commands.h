// The platform services as commands the page can call: notifications, the
// scoped outbound HTTP fetch, relaunch, and the page's report that it has
// been drawn.
#pragma once

#include <memory>

#include "src/lib/app_context.h"
#include "src/platform/http_client.h"
#include "src/platform/notifications.h"

namespace velmora::lib {

struct PlatformServices {
  std::shared_ptr<platform::NotificationService> notifications;
  std::shared_ptr<platform::HttpClient> http;
};

// Linux implementations of every service.
PlatformServices makeLinuxPlatformServices();

// Commands: notificationPermission {} → "granted" | "denied";
// requestNotificationPermission {} → the same; showNotification {title, body};
// httpFetch {url} → {status, body} (only URLs inside the HTTP scope, on a
// worker thread); relaunch {} (runs the shutdown path first); pagePainted
// {transport?} prints "velmora: page painted (<transport>)" once the page's
// first screen after the load is on the display (the desktop smoke run waits
// for that line before its screenshot).
void registerPlatformCommands(AppContext& app, PlatformServices services);

}  // namespace velmora::lib
