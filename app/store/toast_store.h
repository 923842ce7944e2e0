// ToastStore: the short messages shown at the bottom of the window.
//
// show() ignores a message equal to one already listed, so a burst of
// identical failures gives one toast; each toast dismisses itself after
// kToastLifetimeMs on the loop's clock. Every change is announced as the
// event "toasts:changed" {toasts: [{id, message, tone}]}.
//
// Thread: the core loop only. The loop and the bus must outlive the store.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/core/json.h"

namespace velmora::store {

inline constexpr int64_t kToastLifetimeMs = 6000;
inline constexpr std::string_view kToastEvent = "toasts:changed";

struct Toast {
  int64_t id = 0;
  std::string message;
  std::string tone = "error";
};

class ToastStore {
 public:
  ToastStore(core::EventLoop& loop, core::EventBus* events);
  ~ToastStore();
  ToastStore(const ToastStore&) = delete;
  ToastStore& operator=(const ToastStore&) = delete;

  // Returns the new toast's id, or 0 when the message is already shown.
  int64_t show(std::string message, std::string tone = "error");
  void dismiss(int64_t id);

  const std::vector<Toast>& toasts() const { return toasts_; }
  Json toJson() const;

 private:
  void announce() const;

  core::EventLoop& loop_;
  core::EventBus* events_;
  std::vector<Toast> toasts_;
  std::map<int64_t, core::EventLoop::TimerId> timers_;  // toast id -> its dismissal
  int64_t nextId_ = 1;
};

}  // namespace velmora::store
