// The macro and key-set pages of a keyboard or mouse page, set up the way both page builds do it.
#pragma once

#include "device_core/ostrel_usb_device.h"
#include "pages/control_lookup.h"
#include "pages/key_set_control_ui.h"
#include "pages/macro_control_ui.h"

// Finds the device page's "MacroControlItem" (its macros read from the user data folder) and
// "KeySetControlItem" (its controls made for the device kind, the key-set layout hidden, the main
// window as its owner and the macros in its macro combo). Either is null when the page lacks it.
inline void SetUpKeyPages(COstrelUSBDevice& device, int kind, HWND mainWindow, CMacroControlUI*& macroControl,
                          CKeySetControlUI*& keySetControl) {
  macroControl = pages::FindPageControl<CMacroControlUI>(&device, L"MacroControlItem");
  if (macroControl != nullptr) {
    macroControl->SetMacroFolder(device.GetUserDataFolder());
    macroControl->LoadMacroConfig();
  }
  keySetControl = pages::FindPageControl<CKeySetControlUI>(&device, L"KeySetControlItem");
  if (keySetControl != nullptr) {
    keySetControl->InitControls();
    keySetControl->SetDeviceKind(kind);
    keySetControl->ShowKeySetLayout(false);
    keySetControl->SetMainWindow(mainWindow);
    if (macroControl != nullptr) keySetControl->FillMacroCombo(macroControl->GetMacroNames());
  }
}
