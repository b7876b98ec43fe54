// The page controls of a device page that the main window's commands act on, and the device
// classes behind a device object. Each answers null for a device without that page or of
// another kind.
#pragma once

#include "app/main_wnd_kinds.h"
#include "device_core/ostrel_usb_device.h"

class CKeySetControlUI;
class CMacroControlUI;
class CShootControlUI;
class CDeviceProfileUI;
class COstrelKeyboardDevice;
class COstrelMouseDevice;

// Keyboard (kinds 1 and 9) or mouse (kinds 2 and 6); the kinds' classes are in main_wnd_kinds.h.
bool IsKeyboardOrMouse(const COstrelUSBDevice* device);

// "KeySetControlItem", "MacroControlItem" of a keyboard or mouse; "ShootControlItem" of a mouse;
// "DeviceProfileItem" of any device.
CKeySetControlUI* KeySetPageOf(COstrelUSBDevice* device);
CMacroControlUI* MacroPageOf(COstrelUSBDevice* device);
CShootControlUI* ShootPageOf(COstrelUSBDevice* device);
CDeviceProfileUI* ProfileBarOf(COstrelUSBDevice* device);

