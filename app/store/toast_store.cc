/*
 * Keeps the list of toasts and, beside it, a map from toast id to running timer. show() adds to
 * both, dismiss() removes from both, whether a caller or the timer asks for it, and each change
 * sends the complete list over the bus.
 */
#include "app/store/toast_store.h"

#include <algorithm>

namespace velmora::store {

ToastStore::ToastStore(core::EventLoop& loop, core::EventBus* events) : loop_(loop), events_(events) {}

ToastStore::~ToastStore() {
  // The timer callbacks hold `this`, so none may fire after the store is gone.
  for (const auto& [id, timer] : timers_) loop_.clearTimeout(timer);
}

int64_t ToastStore::show(std::string message, std::string tone) {
  for (const Toast& t : toasts_)
    if (t.message == message) return 0;
  const int64_t id = nextId_++;
  toasts_.push_back(Toast{id, std::move(message), tone.empty() ? "error" : std::move(tone)});
  timers_[id] = loop_.setTimeout(kToastLifetimeMs, [this, id] {
    // Forgotten first, so dismiss() finds no timer and does not try to clear the one that is just
    // firing.
    timers_.erase(id);
    dismiss(id);
  });
  announce();
  return id;
}

void ToastStore::dismiss(int64_t id) {
  auto it = std::find_if(toasts_.begin(), toasts_.end(), [id](const Toast& t) { return t.id == id; });
  // An unknown or already dismissed id changes nothing and announces nothing.
  if (it == toasts_.end()) return;
  toasts_.erase(it);
  if (auto timer = timers_.find(id); timer != timers_.end()) {
    loop_.clearTimeout(timer->second);
    timers_.erase(timer);
  }
  announce();
}

Json ToastStore::toJson() const {
  Json list = Json::array();
  for (const Toast& t : toasts_) list.push_back({{"id", t.id}, {"message", t.message}, {"tone", t.tone}});
  return list;
}

void ToastStore::announce() const {
  if (events_) events_->emit(std::string(kToastEvent), Json{{"toasts", toJson()}});
}

}  // namespace velmora::store
