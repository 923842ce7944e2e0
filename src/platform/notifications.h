// Operating-system notifications.
#pragma once

#include <string>

#include "app/core/status.h"

namespace velmora::platform {

enum class NotificationPermission { kGranted, kDenied };

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual NotificationPermission permission() = 0;
  // Asks the system; on Linux there is no prompt, so this reports whether a
  // notification server is reachable.
  virtual NotificationPermission requestPermission() = 0;
  virtual Status show(const std::string& title, const std::string& body) = 0;
};

// libnotify over the session bus. Thread-safe.
class LibnotifyService final : public NotificationService {
 public:
  LibnotifyService();
  ~LibnotifyService() override;
  NotificationPermission permission() override;
  NotificationPermission requestPermission() override;
  Status show(const std::string& title, const std::string& body) override;

 private:
  bool initialised_ = false;
};

}  // namespace velmora::platform
