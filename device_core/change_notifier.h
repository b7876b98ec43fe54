// ChangeNotifier: wakes the threads that render from a set of inputs when one of the inputs
// changes. A consumer attaches an auto-reset event of its own (it outlives its attachment) and
// waits on it beside its stop event; every writer of an input calls Notify after the write, so a
// consumer that sleeps until its next due moment learns of the change at once.
//
// Threads: Attach and Detach are called by the consumer's owner; Notify by any thread. The slots
// are atomic words, so a Notify that races with a Detach sets the event of a consumer that is
// leaving, which is harmless while the event still exists: the owner detaches before it closes it.
#pragma once

#include <array>
#include <atomic>

#include "platform/win/winsync.h"

class ChangeNotifier {
 public:
  static constexpr int kSlots = 4;

  // False when every slot is taken (the event is then not attached).
  bool Attach(HANDLE event) {
    if (event == nullptr) return false;
    for (auto& slot : m_events) {
      HANDLE expected = nullptr;
      if (slot.compare_exchange_strong(expected, event)) return true;
    }
    return false;
  }
  void Detach(HANDLE event) {
    for (auto& slot : m_events) {
      HANDLE expected = event;
      slot.compare_exchange_strong(expected, nullptr);
    }
  }
  void Notify() const {
    for (const auto& slot : m_events)
      if (HANDLE event = slot.load(); event != nullptr) SetEvent(event);
  }

 private:
  std::array<std::atomic<HANDLE>, kSlots> m_events{};
};

// An auto-reset change event attached to notifiers for as long as the object lives.
class ChangeEvent {
 public:
  ChangeEvent() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~ChangeEvent() {
    for (ChangeNotifier* n : m_attached)
      if (n != nullptr) n->Detach(m_event);
    if (m_event != nullptr) CloseHandle(m_event);
  }
  ChangeEvent(const ChangeEvent&) = delete;
  ChangeEvent& operator=(const ChangeEvent&) = delete;

  // Attaches the event to notifier (at most kWatched notifiers per event).
  void Watch(ChangeNotifier& notifier) {
    for (ChangeNotifier*& n : m_attached) {
      if (n != nullptr) continue;
      if (notifier.Attach(m_event)) n = &notifier;
      return;
    }
  }
  HANDLE Get() const { return m_event; }
  void Set() const { SetEvent(m_event); }

 private:
  static constexpr int kWatched = 4;
  HANDLE m_event;
  std::array<ChangeNotifier*, kWatched> m_attached{};
};
