/*
 * Shows desktop notifications through libnotify and reports whether a notification server answers.
 * The result of notify_init gates the rest: while it is false, permission is denied and show
 * returns an error, until requestPermission tries the initialisation again.
 */
#include "src/platform/notifications.h"

#include <libnotify/notify.h>

#include "src/platform/app_info.h"

namespace velmora::platform {

LibnotifyService::LibnotifyService() { initialised_ = notify_init(kProductName); }

LibnotifyService::~LibnotifyService() {
  if (initialised_) notify_uninit();
}

NotificationPermission LibnotifyService::permission() {
  if (!initialised_) return NotificationPermission::kDenied;
  // A server answering means notifications can be shown.
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
  bool ok = notify_get_server_info(&name, &vendor, &version, &spec);
  // The pointers start as null, which g_free accepts, so these calls also hold when no server
  // answered.
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(spec);
  return ok ? NotificationPermission::kGranted : NotificationPermission::kDenied;
}

NotificationPermission LibnotifyService::requestPermission() {
  if (!initialised_) initialised_ = notify_init(kProductName);
  return permission();
}

Status LibnotifyService::show(const std::string& title, const std::string& body) {
  if (!initialised_) return Status::Error("notifications are not available");
  NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), kIdentifier);
  GError* error = nullptr;
  bool ok = notify_notification_show(n, &error);
  // Released before the result is checked, so success and failure both drop the reference.
  g_object_unref(G_OBJECT(n));
  if (!ok) {
    // Copied into a string first, because g_error_free releases the message.
    std::string message = error ? error->message : "notification failed";
    if (error) g_error_free(error);
    return Status::Error(message);
  }
  return Status::Ok();
}

}  // namespace velmora::platform
