// A check box and an option that only carry class names of their own, so that skins and pages
// can tell them apart from the plain controls: CCheckBoxGroupParentUI ("CheckBoxGroupParent")
// and COptionGroupThisUI ("OptionGroupThis"). Everything else is the base control's.
#pragma once

#include "platform/dui/controls.h"

class CCheckBoxGroupParentUI : public DuiLib::CCheckBoxUI {
 public:
  LPCTSTR GetClass() const override;
  // The control itself for "CheckBoxGroupParent"; other names go to the check box.
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

class COptionGroupThisUI : public DuiLib::COptionUI {
 public:
  LPCTSTR GetClass() const override;
  // The control itself for "OptionGroupThis"; other names go to the option.
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// The control factories registered under "CCheckBoxGroupParentUI" and "COptionGroupThisUI".
DuiLib::CControlUI* CreateCheckBoxGroupParentUI();
DuiLib::CControlUI* CreateOptionGroupThisUI();
