/*
 * Each class answers GetInterface for its own name and hands other names to its base, so lookups
 * by a base name keep working.
 */
#include "pages/group_widgets.h"

#include <new>

using namespace DuiLib;

namespace {
constexpr wchar_t kCheckBoxGroupParent[] = L"CheckBoxGroupParent";
constexpr wchar_t kOptionGroupThis[] = L"OptionGroupThis";
}  // namespace

LPCTSTR CCheckBoxGroupParentUI::GetClass() const { return kCheckBoxGroupParent; }

LPVOID CCheckBoxGroupParentUI::GetInterface(LPCTSTR pstrName) {
  // CDuiString makes this compare characters, not addresses; null goes to the base.
  if (pstrName != nullptr && CDuiString(pstrName) == kCheckBoxGroupParent) return this;
  return CCheckBoxUI::GetInterface(pstrName);
}

LPCTSTR COptionGroupThisUI::GetClass() const { return kOptionGroupThis; }

LPVOID COptionGroupThisUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName != nullptr && CDuiString(pstrName) == kOptionGroupThis) return this;
  return COptionUI::GetInterface(pstrName);
}

// A failed allocation gives null instead of throwing std::bad_alloc.
CControlUI* CreateCheckBoxGroupParentUI() { return new (std::nothrow) CCheckBoxGroupParentUI; }
CControlUI* CreateOptionGroupThisUI() { return new (std::nothrow) COptionGroupThisUI; }
