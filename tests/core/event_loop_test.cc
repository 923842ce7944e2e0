/*
 * Drives the event loop in two ways: by hand on the test's thread with runPending and a virtual
 * clock, and on its own thread after start. In the threaded tests, call runs a function on the
 * loop and waits for its result, which also orders it after earlier posts. The dispatcher tests
 * add a registry on top and wait for a command's answer from outside the loop.
 */
#include "app/core/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/core/dispatcher.h"

namespace velmora::core {
namespace {

TEST(EventLoop, TimersFireInDueOrderOnlyWhenTheVirtualClockReachesThem) {
  VirtualClock clock;
  EventLoop loop(clock);
  std::vector<int> fired;
  loop.setTimeout(100, [&] { fired.push_back(100); });
  loop.setTimeout(50, [&] { fired.push_back(50); });
  auto cancelled = loop.setTimeout(70, [&] { fired.push_back(70); });
  loop.clearTimeout(cancelled);

  loop.runPending();
  EXPECT_TRUE(fired.empty());
  clock.advance(99);
  loop.runPending();
  EXPECT_EQ(fired, std::vector<int>({50}));
  clock.advance(1);
  loop.runPending();
  EXPECT_EQ(fired, std::vector<int>({50, 100}));
}

// The last touch happens at 81 ms and sets the timer for 181. The clock stands at 90 after the
// loop and at 190 after the final advance, so one write is due. Without clearTimeout, all ten
// timers would fire.
TEST(EventLoop, ADebounceRestartedByEachCallRunsOnce) {
  VirtualClock clock;
  EventLoop loop(clock);
  int writes = 0;
  EventLoop::TimerId pending = 0;
  auto touch = [&] {
    if (pending) loop.clearTimeout(pending);
    pending = loop.setTimeout(100, [&] {
      ++writes;
      // Zero means that no timer is waiting, so a later touch does not clear one that has already
      // fired.
      pending = 0;
    });
  };
  for (int i = 0; i < 10; ++i) {
    touch();
    clock.advance(9);
    loop.runPending();
  }
  EXPECT_EQ(writes, 0);
  clock.advance(100);
  loop.runPending();
  EXPECT_EQ(writes, 1);
}

TEST(EventLoop, ThreadedLoopRunsPostsInOrderAndWakesOnVirtualTime) {
  VirtualClock clock;
  EventLoop loop(clock);
  loop.start();
  // Needs no lock: the loop thread fills it, and the test reads it only after a call that ran
  // behind the posts.
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) loop.post([&, i] { order.push_back(i); });
  std::atomic<bool> timerRan = false;
  loop.call([&] { loop.setTimeout(1000, [&] { timerRan = true; }); });
  EXPECT_EQ(loop.call([&] { return order.size(); }), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);

  EXPECT_FALSE(loop.call([&] { return timerRan.load(); }));
  clock.advance(1000);
  // A call posted after time moved sees the timers that were due before it.
  EXPECT_TRUE(loop.call([&] { return timerRan.load(); }));
  loop.stop();
}

TEST(EventLoop, AThrowingTaskDoesNotStopTheLoop) {
  SystemClock clock;
  EventLoop loop(clock);
  loop.start();
  loop.post([] { throw std::runtime_error("bad task"); });
  EXPECT_EQ(loop.call([] { return 7; }), 7);
}

TEST(CommandDispatcher, RunsCommandsOnTheCoreThread) {
  SystemClock clock;
  EventLoop loop(clock);
  CommandRegistry registry;
  registry.add({"whereAmI", {}, [&](const Json&) { return Json(loop.isLoopThread()); }});
  loop.start();
  CommandDispatcher dispatcher(loop, registry);
  InvokeResult r = dispatcher.invokeSync("whereAmI", Json::object());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.result, true);
}

}  // namespace
}  // namespace velmora::core

namespace velmora::core {
namespace {

TEST(CommandDispatcher, WaitsForAnAnswerGivenFromAnotherThread) {
  SystemClock clock;
  EventLoop loop(clock);
  CommandRegistry registry;
  std::thread worker;
  registry.add({"slow", {}, nullptr, [&](const Json&, CommandSpec::Reply reply) {
                  worker = std::thread([reply] { reply(InvokeResult::success(Json(42))); });
                }});
  loop.start();
  CommandDispatcher dispatcher(loop, registry);
  InvokeResult r = dispatcher.invokeSync("slow", Json::object());
  // Joined before the ASSERT, which can leave the test early; destroying a thread that is still
  // joinable terminates the process.
  worker.join();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.result, 42);
}

}  // namespace
}  // namespace velmora::core
