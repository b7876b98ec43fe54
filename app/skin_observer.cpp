/*
 * Reaches one shared observer through plain functions, so that broadcasts and registrations meet
 * without either side holding it.
 */
#include "app/skin_observer.h"

SkinChangedObserver& GetSkinChangedObserver() {
  static auto* observer = new SkinChangedObserver;  // outlives every receiver
  return *observer;
}

void AddSkinChangedReceiver(SkinChangedReceiver* receiver) { GetSkinChangedObserver().AddReceiver(receiver); }

void BroadcastSkinChanged(const SkinChangedParam& param) { GetSkinChangedObserver().Broadcast(param); }
