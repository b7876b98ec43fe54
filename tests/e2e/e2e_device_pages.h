// What the device-page scenarios add to the harness: the program-wide page state reset, a device
// page opened in the window at its design size (800 x 572: every page fits it), typing into an edit
// (the text, then the focus elsewhere, as a click beside it does), a combo item found by its user
// data, and whether a control is on screen.
#pragma once

#include <string>

#include "app/main_wnd.h"
#include "device_core/device_link.h"
#include "pages/screen_types.h"
#include "platform/dui/winuser.h"
#include "platform/win/win.h"
#include "tests/e2e/e2e_support.h"

namespace pellix::e2e {

class DevicePageTest : public E2eTest {
 protected:
  // The program-wide screen-page state as a fresh program has it: scenarios share one process,
  // and a scenario left on the screen page would make the next one's page switch ask first.
  void SetUp() override {
    isFirst = 0;
    g_screenPageShown = 0;
    g_screenFramesChanged = 0;
    ScreenUndoIndex = 0;
    LongUploadFlag = 0;
    E2eTest::SetUp();
  }
  // The window started (unless it runs) at its design size, the four tabs waited for and the
  // device's tab clicked and its connection waited for: the device's page object, null (with a
  // failure) when any step failed.
  COstrelUSBDevice* OpenPage(int which) {
    if (!Running()) Start();
    if (!WaitForTabs(4)) {
      ADD_FAILURE() << "the four devices' tabs did not come";
      return nullptr;
    }
    if (!SelectTab(which)) return nullptr;
    if (!WaitConnected(which)) return nullptr;
    return Device(which);
  }
  // Whether the control is shown and its middle lies inside the window (a click can reach it).
  bool ShownOnScreen(DuiLib::CControlUI* control) {
    if (control == nullptr || !control->IsVisible()) return false;
    for (DuiLib::CControlUI* c = control->GetParent(); c != nullptr; c = c->GetParent())
      if (!c->IsVisible()) return false;
    platform::PumpMessages();
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const RECT r = control->GetPos();
    const POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return r.right > r.left && r.bottom > r.top && mid.x >= client.left && mid.x < client.right &&
           mid.y >= client.top && mid.y < client.bottom;
  }
  // A click into the edit, the text typed, and the focus gone (a click on empty space).
  bool TypeInto(DuiLib::CControlUI* edit, const std::wstring& text) {
    if (!Click(edit)) return false;
    edit->SetText(text.c_str());
    Manager().SetFocus(nullptr);
    platform::PumpMessages();
    return true;
  }
  // The index of the combo's or list's first item with this user data; -1 when none has it.
  static int ItemWithUserData(DuiLib::CControlUI* listOrCombo, const std::wstring& userData) {
    auto* container = dynamic_cast<DuiLib::IContainerUI*>(listOrCombo);
    for (int i = 0; container != nullptr && i < container->GetCount(); ++i)
      if (container->GetItemAt(i)->GetUserData().str() == userData) return i;
    return -1;
  }
  // The index of the combo's first item whose tag (a light mode's id) is tag; -1 when none has it.
  static int ItemWithTag(DuiLib::CControlUI* combo, UINT_PTR tag) {
    auto* c = dynamic_cast<DuiLib::CComboUI*>(combo);
    for (int i = 0; c != nullptr && i < c->GetCount(); ++i)
      if (c->GetItemAt(i)->GetTag() == tag) return i;
    return -1;
  }
};

}  // namespace pellix::e2e
