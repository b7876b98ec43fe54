// The device classes behind the current device, by its kind (devices on their receiver count as
// keyboard and mouse). Main window only.
#pragma once

#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"

inline bool IsKeyboardKind(int kind) { return kind == kDeviceKindKeyboard || kind == kDeviceKindKeyboardReceiver; }
inline bool IsMouseKind(int kind) { return kind == kDeviceKindMouse || kind == kDeviceKindMouseReceiver; }

// The keyboard object behind a device of keyboard kind; null for anything else.
inline COstrelKeyboardDevice* AsKeyboard(COstrelUSBDevice* device) {
  return device != nullptr && IsKeyboardKind(device->GetKind()) ? dynamic_cast<COstrelKeyboardDevice*>(device)
                                                                  : nullptr;
}

// The mouse object behind a device of mouse kind; null for anything else.
inline COstrelMouseDevice* AsMouse(COstrelUSBDevice* device) {
  return device != nullptr && IsMouseKind(device->GetKind()) ? dynamic_cast<COstrelMouseDevice*>(device) : nullptr;
}
