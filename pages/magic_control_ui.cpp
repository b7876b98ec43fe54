/*
 * Switches the voice changer's controls and remembers the chosen type. Controls are looked up by
 * name, and a missing one is skipped. SetMagicEnabled passes its flag on to EnableMagicOptions, so
 * option and layout change together.
 */
#include "pages/magic_control_ui.h"

#include <new>

#include "pages/control_lookup.h"

using namespace DuiLib;

namespace {
constexpr int kMagicTypes = 4;
}

void CMagicControlUI::EnableMagicOptions(int flag) {
  if (CControlUI* layout = pages::CachedPageControl(this, m_optionLayout, L"magic_option_layout"))
    layout->SetEnabled(flag != 0);
}

void CMagicControlUI::SetMagicEnabled(int flag) {
  COptionUI* option = pages::CachedPageControl(this, m_enableOption, L"magic_enable_option");
  if (option == nullptr) return;
  option->Selected(flag != 0, false);
  EnableMagicOptions(flag);
}

bool CMagicControlUI::IsMagicEnabled() {
  COptionUI* option = pages::CachedPageControl(this, m_enableOption, L"magic_enable_option");
  return option != nullptr && option->IsSelected();
}

void CMagicControlUI::SelectMagicType(int n) {
  // All four are cleared first, so 0 or a number out of range leaves none selected.
  for (int type = 1; type <= kMagicTypes; ++type) {
    CDuiString name;
    name.Format(L"%s%d", L"magic_option_", type);
    m_lastTypeOption = pages::FindPageControl<COptionUI>(this, name);
    if (m_lastTypeOption != nullptr) m_lastTypeOption->Selected(false, false);
  }
  if (n >= 1 && n <= kMagicTypes) {
    CDuiString name;
    name.Format(L"%s%d", L"magic_option_", n);
    m_lastTypeOption = pages::FindPageControl<COptionUI>(this, name);
    if (m_lastTypeOption != nullptr) m_lastTypeOption->Selected(true, false);
  }
  // Stored even when the page lacks the option; 7 is kept as 0.
  m_voiceType = (n >= 0 && n <= kMagicTypes) ? n : 0;
}

CControlUI* CreateMagicControlUI() { return new (std::nothrow) CMagicControlUI; }
