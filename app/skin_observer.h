// The program-wide skin-change observer: the skin window publishes a SkinChangedParam, every
// registered receiver (the main window) applies it. User-interface thread only; Broadcast calls
// the receivers synchronously, in registration order.
#pragma once

#include <map>

#include "platform/dui/duistring.h"

struct SkinChangedParam {
  bool colorFlag = false;   // true: a background colour; false: a background image
  DWORD backgroundColor = 0;  // ARGB, meaningful with colorFlag set
  DuiLib::CDuiString backgroundImage;  // meaningful with colorFlag clear
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase;

template <typename ReturnT, typename ParamT>
class ObserverImplBase {
 public:
  virtual ~ObserverImplBase() = default;
  virtual void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual ReturnT Broadcast(ParamT param) = 0;
  virtual ReturnT Notify(ParamT param) = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase {
 public:
  virtual ~ReceiverImplBase() = default;
  virtual void AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
  virtual void RemoveObserver() = 0;
  virtual ReturnT Receive(ParamT param) = 0;
  virtual ReturnT Respond(ParamT param, ObserverImplBase<ReturnT, ParamT>* observer) = 0;
};

template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
 public:
  // Null is ignored. The receiver is told its observer and kept under the next key.
  void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) override {
    if (!receiver) return;
    m_receivers[m_count] = receiver;
    receiver->AddObserver(this);
    ++m_count;
  }
  // Null is ignored; the first entry holding the receiver goes.
  void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) override {
    if (!receiver) return;
    for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
      if (it->second == receiver) {
        m_receivers.erase(it);
        return;
      }
    }
  }
  // Receive(copy) on every receiver in registration order.
  ReturnT Broadcast(ParamT param) override {
    const auto receivers = m_receivers;  // a receiver may unregister itself while served
    for (auto& [key, receiver] : receivers) receiver->Receive(param);
    return ReturnT();
  }
  // Respond(copy, this) on every receiver in registration order.
  ReturnT Notify(ParamT param) override {
    const auto receivers = m_receivers;
    for (auto& [key, receiver] : receivers) receiver->Respond(param, this);
    return ReturnT();
  }

 private:
  std::map<int, ReceiverImplBase<ReturnT, ParamT>*> m_receivers;
  int m_count = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
 public:
  // A receiver going away leaves no dangling entry behind in its observers.
  ~ReceiverImpl() override { RemoveObserver(); }
  void AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) override {
    m_observers[m_count] = observer;
    ++m_count;
  }
  void RemoveObserver() override {
    const auto observers = m_observers;
    m_observers.clear();
    for (auto& [key, observer] : observers) observer->RemoveReceiver(this);
  }
  ReturnT Receive(ParamT) override { return ReturnT(); }
  ReturnT Respond(ParamT, ObserverImplBase<ReturnT, ParamT>*) override { return ReturnT(); }

 private:
  std::map<int, ObserverImplBase<ReturnT, ParamT>*> m_observers;
  int m_count = 0;
};

using SkinChangedObserver = ObserverImpl<int, SkinChangedParam>;
using SkinChangedReceiver = ReceiverImpl<int, SkinChangedParam>;

// The program-wide observer, made on the first call and kept for the life of the process.
SkinChangedObserver& GetSkinChangedObserver();
void AddSkinChangedReceiver(SkinChangedReceiver* receiver);
void BroadcastSkinChanged(const SkinChangedParam& param);
