// PostMessage to dispatch on one thread, and a cross-thread SendMessage round trip to a UI thread.
#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/win/win.h"

namespace {

void BM_PostToDispatch(benchmark::State& state) {
  std::int64_t handled = 0;
  HWND h = platform::CreateWindowHandle([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ++handled;
    return 0;
  });
  MSG msg;
  for (auto _ : state) {
    PostMessageW(h, WM_USER, 0, 0);
    GetMessageW(&msg, nullptr, 0, 0);
    DispatchMessageW(&msg);
  }
  DestroyWindow(h);
  benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_PostToDispatch);

void BM_CrossThreadSend(benchmark::State& state) {
  std::atomic<HWND> target{nullptr};
  HANDLE ui = StartThread([&] {
    HWND h = platform::CreateWindowHandle([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
      if (m == WM_USER + 1) PostQuitMessage(0);
      return static_cast<LRESULT>(w + 1);
    });
    // Stored once the window exists; the benchmark thread spins on this value, so no send goes to
    // a null handle.
    target = h;
    platform::RunMessageLoop();
    DestroyWindow(h);
    return 0u;
  });
  while (!target.load()) std::this_thread::yield();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(target.load(), WM_USER, i++, 0));
  // PostQuitMessage ends the loop of the thread that calls it, so the UI thread's own handler has
  // to make that call.
  PostMessageW(target.load(), WM_USER + 1, 0, 0);
  JoinThread(ui);
  CloseHandle(ui);
}
// The sender spends part of each round trip blocked while the UI thread works, which its own CPU
// time would leave out, so wall time is measured.
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

}  // namespace
