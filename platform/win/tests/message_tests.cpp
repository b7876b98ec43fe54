/*
 * Tests the window message layer: posting, sending within and across threads, timers, nested loops
 * and window teardown. Most tests create a Recorder, whose window belongs to the creating thread
 * and logs what it is handed; a worker thread then posts or sends to it while the owner pumps, and
 * the log or the reply is checked. Events and short sleeps put the threads in the needed order.
 * Timer tests step a manual clock, so no real period has to pass.
 */
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/tests/clock_guard.h"
#include "platform/win/win.h"

namespace {

constexpr UINT kMsgA = WM_USER + 1;
// The wParam of this message becomes the exit code that RunMessageLoop returns.
constexpr UINT kMsgStop = WM_USER + 2;

// A window on the calling thread that records what reaches it.
struct Recorder {
  struct Entry {
    UINT msg;
    WPARAM w;
    LPARAM l;
    DWORD thread;
  };
  std::vector<Entry> entries;
  // Optional second stage of the handler: it runs after the message is logged, and its result is
  // the reply to a sender. Unset, the reply is 0.
  std::function<LRESULT(UINT, WPARAM, LPARAM)> extra;
  HWND hwnd = nullptr;

  Recorder() {
    // The handler keeps a pointer to this object, so a Recorder must stay at one address while its
    // window lives.
    hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      entries.push_back({m, w, l, GetCurrentThreadId()});
      if (m == kMsgStop) PostQuitMessage(static_cast<int>(w));
      return extra ? extra(m, w, l) : 0;
    });
  }
  // Runs before the members are destroyed, so the destroy messages still reach a live entries
  // list.
  ~Recorder() { DestroyWindow(hwnd); }
  // Zero means no filter.
  std::vector<UINT> Messages(UINT only = 0) const {
    std::vector<UINT> out;
    for (auto& e : entries)
      if (!only || e.msg == only) out.push_back(e.msg);
    return out;
  }
};

TEST(Messages, PostedMessagesArriveInOrderOnTheOwnerThread) {
  Recorder r;
  HANDLE worker = StartThread([&] {
    for (WPARAM i = 0; i < 100; ++i) PostMessageW(r.hwnd, kMsgA, i, 0);
    // Posted last, so the loop can end only after the 100 numbered messages ahead of it have been
    // handled.
    PostMessageW(r.hwnd, kMsgStop, 5, 0);
    return 0u;
  });
  EXPECT_EQ(platform::RunMessageLoop(), 5);
  JoinThread(worker);
  CloseHandle(worker);
  std::vector<WPARAM> order;
  for (auto& e : r.entries) {
    EXPECT_EQ(e.thread, GetCurrentThreadId());
    if (e.msg == kMsgA) order.push_back(e.w);
  }
  ASSERT_EQ(order.size(), 100u);
  for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Messages, CrossThreadSendBlocksUntilHandledAndCarriesCopyData) {
  Recorder r;
  r.extra = [](UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m != WM_COPYDATA) return 0;
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
    // The reply mixes both fields to prove that the structure arrived intact: dwData 2 and three
    // 4-byte ints give 2 * 1000 + 12 = 2012.
    return static_cast<LRESULT>(cds->dwData * 1000 + cds->cbData);
  };
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> returned{false};
  HANDLE worker = StartThread([&] {
    int payload[3] = {1, 2, 3};
    COPYDATASTRUCT cds{2, sizeof payload, payload};
    result = SendMessageW(r.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    returned = true;
    // The stop follows the send's return, so the loop below keeps running until the reply is
    // delivered.
    PostMessageW(r.hwnd, kMsgStop, 0, 0);
    return 0u;
  });
  // Nothing is handled until this thread pumps, so the sender must still be blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  platform::RunMessageLoop();
  JoinThread(worker);
  CloseHandle(worker);
  EXPECT_EQ(result.load(), 2012);
  EXPECT_EQ(r.Messages(WM_COPYDATA).size(), 1u);
}

TEST(Messages, SendReturnsAtOnceForDeadHandleAndOnShutdown) {
  HWND stale;
  {
    Recorder gone;
    stale = gone.hwnd;
  }
  EXPECT_FALSE(IsWindow(stale));
  EXPECT_EQ(SendMessageW(stale, kMsgA, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(stale, kMsgA, 0, 0));

  // A UI thread that destroys its window while a worker is blocked in SendMessage releases it.
  std::atomic<HWND> target{nullptr};
  // Manual-reset events stay set, so a wait that starts after SetEvent still passes.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ui = StartThread([&] {
    Recorder r;
    target = r.hwnd;
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);  // never pumps: the sender stays blocked
    return 0u;                                // ~Recorder destroys the window
  });
  WaitForSingleObject(ready, INFINITE);
  std::atomic<bool> sent{false};
  HANDLE sender = StartThread([&] {
    SendMessageW(target.load(), kMsgA, 0, 0);
    sent = true;
    return 0u;
  });
  // Gives the sender time to enter SendMessageW; without the pause the next check could pass
  // before the send had even started.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(sent.load());
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(sender, 5000), WAIT_OBJECT_0) << "the sender must not deadlock";
  JoinThread(ui);
  for (HANDLE h : {ui, sender, ready, release}) CloseHandle(h);
}

TEST(Messages, AWindowDestroyedWhileHandlingASendStillAnswersIt) {
  Recorder r;
  r.extra = [&r](UINT m, WPARAM, LPARAM) -> LRESULT {
    // DestroyWindow below re-enters this handler with the destroy messages; they must leave here,
    // or the window would be destroyed again from within.
    if (m != kMsgA) return 0;
    DestroyWindow(r.hwnd);  // the handler ends its own window ...
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 7;  // ... and still answers the blocked sender
  };
  std::atomic<LRESULT> result{-1};
  HANDLE sender = StartThread([&] {
    result = SendMessageW(r.hwnd, kMsgA, 0, 0);
    return 0u;
  });
  // No quit message is posted here, so the pump is polled until the reply replaces -1. The 20000
  // rounds of at least 100 microseconds bound the wait, so a lost reply fails the test instead of
  // hanging it.
  for (int i = 0; i < 20000 && result.load() == -1; ++i) {
    platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_EQ(WaitForSingleObject(sender, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(result.load(), 7);
  CloseHandle(sender);
}

TEST(Messages, AQueueShuttingDownReleasesItsSendersAndRefusesPosts) {
  std::atomic<HWND> target{nullptr};
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE senderBlocked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Starts as true, so the final check passes only if the UI thread really saw its post refused.
  std::atomic<bool> postAfterShutdown{true};
  HANDLE ui = StartThread([&] {
    Recorder r;
    target = r.hwnd;
    SetEvent(ready);
    WaitForSingleObject(senderBlocked, INFINITE);
    // The event is set just before the send, not inside it, so this pause lets the sender become
    // blocked first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::ShutdownMessageQueue();  // the UI thread ends without handling the send
    // The Recorder is still alive here, so the refusal comes from the closed queue and not from a
    // dead handle.
    postAfterShutdown = PostMessageW(r.hwnd, kMsgA, 0, 0) != FALSE;
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), -1) << "a shut-down queue gives nothing more";
    return 0u;
  });
  WaitForSingleObject(ready, INFINITE);
  std::atomic<LRESULT> result{-1};
  HANDLE sender = StartThread([&] {
    SetEvent(senderBlocked);
    result = SendMessageW(target.load(), kMsgA, 1, 0);
    return 0u;
  });
  EXPECT_EQ(WaitForSingleObject(sender, 5000), WAIT_OBJECT_0) << "the sender must not deadlock";
  // The start value -1 shows that the 0 was really returned by the released send.
  EXPECT_EQ(result.load(), 0);
  JoinThread(ui);
  EXPECT_FALSE(postAfterShutdown.load());
  for (HANDLE h : {ui, sender, ready, senderBlocked}) CloseHandle(h);
}

TEST(Messages, WindowsOfAnEndedThreadGoWithIt) {
  std::atomic<HWND> orphan{nullptr};
  HANDLE t = StartThread([&] {
    orphan = platform::CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    return 0u;  // ends without destroying its window
  });
  JoinThread(t);
  CloseHandle(t);
  EXPECT_FALSE(IsWindow(orphan.load()));
  EXPECT_EQ(SendMessageW(orphan.load(), kMsgA, 0, 0), 0) << "nobody would ever answer: no blocking";
}

TEST(Messages, SameThreadSendIsADirectCall) {
  Recorder r;
  r.extra = [](UINT, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w * 2); };
  // Nothing pumps in this test, so the reply 42 can come only from the handler being called inside
  // SendMessageW.
  EXPECT_EQ(SendMessageW(r.hwnd, kMsgA, 21, 0), 42);
  EXPECT_EQ(r.entries.size(), 1u);
}

TEST(Messages, RegisteredNamesGiveOneIdPerName) {
  // The first two names differ only in the letter d of "41d4". Registered ids fall in 0xC000 to
  // 0xFFFF, clear of the WM_USER messages used here, and an empty name yields 0.
  const UINT a = RegisterWindowMessageW(L"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
  const UINT b = RegisterWindowMessageW(L"{4695579F-999A-41D4-9FAF-EFFCE93EBF15}");
  const UINT c = RegisterWindowMessageW(L"WM_HOOK_KEY_SINGLEKEY_MSG");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b) << "names are compared without case";
  EXPECT_NE(a, c);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST(Timers, FireOnTheOwnerThreadAndCanBeArmedFromAWorker) {
  ManualClock clock;
  Recorder r;
  HANDLE worker = StartThread([&] {
    SetTimer(r.hwnd, 1002, 100, nullptr);
    return 0u;
  });
  // The join makes sure the timer is armed before the clock moves, so its 100 ms count from the
  // start tick: nothing at 99, the first firing at 100, the second at 200.
  JoinThread(worker);
  CloseHandle(worker);
  clock.Advance(99);
  platform::PumpMessages();
  EXPECT_TRUE(r.Messages(WM_TIMER).empty());
  clock.Advance(1);
  platform::PumpMessages();
  ASSERT_EQ(r.Messages(WM_TIMER).size(), 1u);
  EXPECT_EQ(r.entries.back().w, 1002u);
  EXPECT_EQ(r.entries.back().thread, GetCurrentThreadId());
  clock.Advance(100);
  platform::PumpMessages();
  EXPECT_EQ(r.Messages(WM_TIMER).size(), 2u) << "a timer repeats until killed";
  EXPECT_TRUE(KillTimer(r.hwnd, 1002));
  // Five more periods go by, so a timer that had survived KillTimer would show up in the count.
  clock.Advance(500);
  platform::PumpMessages();
  EXPECT_EQ(r.Messages(WM_TIMER).size(), 2u);
  EXPECT_FALSE(KillTimer(r.hwnd, 1002));
}

TEST(Timers, ABlockedLoopWakesWhenTheClockIsStepped) {
  ManualClock clock;
  Recorder r;
  r.extra = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_TIMER) PostQuitMessage(9);
    return 0;
  };
  SetTimer(r.hwnd, 1, 150000, nullptr);  // the keep-alive period
  HANDLE stepper = StartThread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop is asleep with 150 seconds to go; stepping the clock from another thread has to
    // wake it, as only 20 ms of real time pass.
    clock.Advance(150000);
    return 0u;
  });
  EXPECT_EQ(platform::RunMessageLoop(), 9);
  JoinThread(stepper);
  CloseHandle(stepper);
}

TEST(Timers, PostedMessagesGoBeforeDueTimers) {
  ManualClock clock;
  Recorder r;
  SetTimer(r.hwnd, 5, 10, nullptr);
  clock.Advance(10);
  // Posted after the timer is already due, yet expected first: the order follows the kind of
  // message, not its age.
  PostMessageW(r.hwnd, kMsgA, 0, 0);
  platform::PumpMessages();
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].msg, kMsgA);
  EXPECT_EQ(r.entries[1].msg, WM_TIMER);
}

TEST(ModalLoops, ANestedLoopEndsOnItsOwnQuit) {
  Recorder r;
  int innerResult = -1;
  std::vector<std::string> trail;
  r.extra = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == kMsgA && w == 1) {
      trail.push_back("inner-start");
      PostMessageW(r.hwnd, kMsgA, 2, 0);
      PostMessageW(r.hwnd, kMsgStop, 3, 0);  // quit for the inner loop
      // The queue now holds 4, 2 and the stop. This loop handles them in that order and uses up
      // the quit with code 3, so the outer loop needs the separate quit with code 8 below.
      innerResult = platform::RunMessageLoop();
      trail.push_back("inner-end");
      PostQuitMessage(8);
    } else if (m == kMsgA && w == 2) {
      trail.push_back("inside");
    } else if (m == kMsgA && w == 4) {
      trail.push_back("outer-again");
    }
    return 0;
  };
  PostMessageW(r.hwnd, kMsgA, 1, 0);
  PostMessageW(r.hwnd, kMsgA, 4, 0);  // queued before the inner loop starts
  const int outer = platform::RunMessageLoop();
  EXPECT_EQ(innerResult, 3);
  EXPECT_EQ(outer, 8);
  // The message queued before the modal loop is dispatched inside it, as on Windows.
  const std::vector<std::string> expected{"inner-start", "outer-again", "inside", "inner-end"};
  EXPECT_EQ(trail, expected);
}

TEST(Windows, DestroyDeliversDestroyMessagesAndKillsTimers) {
  ManualClock clock;
  // Compared as a difference, so windows already alive elsewhere in the process do not matter.
  const std::size_t before = platform::LiveWindowCount();
  std::vector<UINT> seen;
  HWND h = platform::CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(m);
    return 0;
  }, L"PellixTest", L"title");
  EXPECT_EQ(FindWindowW(L"PellixTest", nullptr), h);
  SetTimer(h, 1, 10, nullptr);
  PostMessageW(h, kMsgA, 0, 0);
  DestroyWindow(h);
  EXPECT_EQ(platform::LiveWindowCount(), before);
  // Well past the 10 ms period, so a timer left behind would add WM_TIMER to the two destroy
  // messages expected.
  clock.Advance(50);
  platform::PumpMessages();  // the posted message finds no window and is dropped
  const std::vector<UINT> expected{WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(FindWindowW(L"PellixTest", nullptr), nullptr);
}

}  // namespace
