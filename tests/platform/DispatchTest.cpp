/*
 * Checks the queues, semaphore, timer and notification centre that carry work between threads. A
 * SerialQueue runs its blocks on a thread of its own, while a PumpableMainQueue holds them until a
 * test pumps it, which makes the running thread and the moment predictable. Timers deliver into
 * such a queue, and notifications run directly on the thread that posts them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/Timer.h"

using namespace std::chrono_literals;

TEST(SerialQueue, RunsBlocksOneAtATimeInQueuedOrder) {
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  {
    dispatch::SerialQueue queue("com.QEL.ImageProcessingQueue");
    EXPECT_EQ(queue.label(), "com.QEL.ImageProcessingQueue");
    for (int i = 0; i < 500; ++i) {
      // The index is copied because the block may run after the loop has moved on.
      queue.async([&, i] {
        // fetch_add returns the count before the addition, so anything but 0 means that another
        // block was still inside.
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);  // only ever touched by the queue's thread
        if (i % 50 == 0) std::this_thread::sleep_for(1ms);
        running.fetch_sub(1);
      });
    }
  }  // the destructor runs everything queued before it joins
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, BlocksFromManyThreadsAreNeverDropped) {
  std::atomic<int> ran{0};
  {
    dispatch::SerialQueue queue("producers");
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
      producers.emplace_back([&] {
        for (int i = 0; i < 250; ++i) queue.async([&] { ran++; });
      });
    for (auto& p : producers) p.join();
    // The producers have been joined, so their 1000 blocks are already queued; an empty block run
    // with sync returns after those ahead of it.
    queue.sync([] {});
    EXPECT_EQ(ran.load(), 1000);
  }
}

TEST(SerialQueue, SyncFromInsideTheQueueDoesNotDeadlock) {
  dispatch::SerialQueue queue("nested");
  int value = 0;
  // The outer block occupies the queue's one thread, so the inner sync has to run its block at
  // once: waiting for its turn would never end.
  queue.sync([&] { queue.sync([&] { value = 42; }); });
  EXPECT_EQ(value, 42);
}

TEST(MainQueue, PumpRunsQueuedBlocksAndThoseTheyQueue) {
  dispatch::PumpableMainQueue main;
  std::vector<int> ran;
  main.async([&] {
    ran.push_back(1);
    main.async([&] { ran.push_back(3); });
  });
  main.async([&] { ran.push_back(2); });
  // The block queued from inside the first one lands behind the second, and the same pump still
  // runs and counts it.
  EXPECT_EQ(main.pump(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(main.pump(), 0u);
}

TEST(MainQueue, BlocksPostedFromAnotherThreadRunOnThePumpingThread) {
  dispatch::PumpableMainQueue& main = dispatch::pumpableMain();
  // The block is posted through one accessor and pumped through the other, which works because
  // both return the same object.
  ASSERT_EQ(&dispatch::main(), &main);
  std::thread::id ranOn;
  std::thread poster([&] { dispatch::main().async([&] { ranOn = std::this_thread::get_id(); }); });
  poster.join();
  EXPECT_EQ(main.pumpFor(1s), 1u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Semaphore, WaitForTimesOutWithoutSignalAndReturnsWithOne) {
  dispatch::Semaphore semaphore;
  EXPECT_FALSE(semaphore.waitFor(20ms));
  // The signal may come before the wait starts; it is remembered, so either order passes.
  std::thread signaller([&] { semaphore.signal(); });
  EXPECT_TRUE(semaphore.waitFor(5s));
  signaller.join();
}

TEST(Timer, FiresOnceOnItsQueueAndNotWhenCancelled) {
  dispatch::PumpableMainQueue queue;
  int fired = 0;
  dispatch::Timer timer(10ms, queue, [&] { ++fired; });
  // Adding 100 instead of 1 makes a wrongly fired timer easy to recognise in the total.
  dispatch::Timer cancelled(10ms, queue, [&] { fired += 100; });
  cancelled.cancel();
  EXPECT_EQ(queue.pumpFor(5s), 1u);
  // By now both timers are well past their 10 ms, so a repeat or a late block would be picked up
  // by the next pump.
  std::this_thread::sleep_for(30ms);
  queue.pump();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(timer.fired());
  EXPECT_FALSE(cancelled.fired());
}

TEST(NotificationCenter, DeliversByNameOnThePostingThreadUntilRemoved) {
  dispatch::NotificationCenter center;
  std::vector<std::string> seen;
  std::thread::id deliveredOn;
  const auto token = center.addObserver("PinchZoomStarted", [&](const dispatch::Notification& n) {
    // any_cast throws unless the stored type is exactly std::string, which is why the posts wrap
    // their text in std::string and do not pass a literal.
    seen.push_back(n.name + ":" + std::any_cast<std::string>(n.object));
    deliveredOn = std::this_thread::get_id();
  });
  center.addObserver("PinchZoomFinished", [&](const dispatch::Notification&) { seen.push_back("finished"); });

  std::thread poster([&] { center.post({"PinchZoomStarted", std::string("a"), {}}); });
  // The id has to be taken before join(), after which the thread object no longer has one.
  const auto posterId = poster.get_id();
  poster.join();
  EXPECT_EQ(deliveredOn, posterId);

  center.removeObserver(token);
  center.post({"PinchZoomStarted", std::string("b"), {}});
  center.post("PinchZoomFinished");
  EXPECT_EQ(seen, (std::vector<std::string>{"PinchZoomStarted:a", "finished"}));
}

TEST(NotificationCenter, AnObserverMayRemoveItselfAndPostFromItsCall) {
  dispatch::NotificationCenter center;
  int calls = 0, echoes = 0;
  // The token is known once addObserver returns, so the observer captures this variable by
  // reference and reads it when called. Both calls inside the observer re-enter the centre, which
  // would hang if delivery held a non-recursive lock.
  dispatch::NotificationCenter::Token self = 0;
  self = center.addObserver("PhotoSharingMessage", [&](const dispatch::Notification&) {
    ++calls;
    center.removeObserver(self);
    center.post("Echo");
  });
  center.addObserver("Echo", [&](const dispatch::Notification&) { ++echoes; });
  center.post("PhotoSharingMessage");
  center.post("PhotoSharingMessage");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(echoes, 1);
}
