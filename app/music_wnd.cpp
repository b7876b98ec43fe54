/*
 * Copies the record in m_info out to the tabs, sliders and name edits once the window is
 * initialised, then writes each later edit straight back into it, so closing needs no gathering
 * step. SetAudioStyleInfo therefore belongs before the window opens: nothing refreshes the
 * controls afterwards. Controls are found by numbered skin names and kept after the first hit. The
 * selected tab decides which group a slider change is stored in.
 */
#include "app/music_wnd.h"

#include <string>

#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {
// The index is the component number used by Slider and by the second index of m_info.levels, so
// this order must stay red, green, blue.
constexpr const wchar_t* kSliderNames[3] = {L"audio_r_slider", L"audio_g_slider", L"audio_b_slider"};
constexpr const wchar_t* kDefaultNames[kAudioStyleGroups] = {L"第一组", L"第二组", L"第三组", L"第四组"};

// The group N (1..4) of a name "<prefix>N", compared without regard to case; 0 for any other.
int GroupOf(const CDuiString& name, const wchar_t* prefix) {
  for (int n = 1; n <= kAudioStyleGroups; ++n) {
    // The whole name has to match: "audio_select_tab3" gives 3, "audio_select_tab31" gives 0.
    if (name.CompareNoCase((prefix + std::to_wstring(n)).c_str()) == 0) return n;
  }
  return 0;
}
}  // namespace

DUI_BEGIN_MESSAGE_MAP(MusicWnd, CSmallModalWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, MusicWnd::OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, MusicWnd::OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, MusicWnd::OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, MusicWnd::OnValueChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, MusicWnd::OnItemSelect)
DUI_END_MESSAGE_MAP()

COptionUI* MusicWnd::Tab(int group) {
  // Only a hit is kept; a missing control, or one of another type, stays null and is looked up
  // again on the next call.
  if (!m_tabs[group])
    m_tabs[group] = dynamic_cast<COptionUI*>(m_pm.FindControl((L"audio_select_tab" + std::to_wstring(group + 1)).c_str()));
  return m_tabs[group];
}

CSliderUI* MusicWnd::Slider(int component) {
  if (!m_sliders[component]) m_sliders[component] = dynamic_cast<CSliderUI*>(m_pm.FindControl(kSliderNames[component]));
  return m_sliders[component];
}

CDuiString& MusicWnd::Name(int group) {
  switch (group) {
    case 0: return m_info.name1;
    case 1: return m_info.name2;
    case 2: return m_info.name3;
    default: return m_info.name4;
  }
}

int MusicWnd::GetSelectedGroup() {
  for (int g = 0; g < kAudioStyleGroups; ++g) {
    // All tabs are checked before the first is asked, so a missing fourth tab throws even when the
    // first is selected.
    if (!Tab(g)) throw CMusicWndError();
  }
  for (int g = 0; g < kAudioStyleGroups; ++g) {
    if (Tab(g)->IsSelected()) return g;
  }
  return 0;
}

void MusicWnd::SetSliderValues(int red, int green, int blue) {
  for (int c = 0; c < 3; ++c) {
    // Checked ahead of the first SetValue, so a missing slider leaves the other two unmoved.
    if (!Slider(c)) throw CMusicWndError();
  }
  Slider(0)->SetValue(red);
  Slider(1)->SetValue(green);
  Slider(2)->SetValue(blue);
}

void MusicWnd::InitWindow() { m_closeBtn = m_pm.FindControl(_T("closebtn")); }

void MusicWnd::OnClick(TNotifyUI& msg) {
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == _T("closebtn")) {
    Close(0);
  } else if (name == _T("okbtn")) {
    Close(1);
  }
}

void MusicWnd::Notify(TNotifyUI& msg) {
  // A skin without the tabs or sliders is an installation fault: it must not end the program.
  try {
    // The message map has no killfocus entry, so the name edits are served here; the base class
    // still gets the message afterwards.
    if (msg.sType == DUI_MSGTYPE_KILLFOCUS) OnNameEditKillFocus(msg);
    WindowImplBase::Notify(msg);
  } catch (const CMusicWndError&) {
    OutputDebugStringW(L"MusicWnd: GetAudioLightInfo control is NULL\n");
  }
}

LRESULT MusicWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // FALSE lets the base class go on processing the message, so the 0 returned here is not its
  // result.
  bHandled = FALSE;
  HandleDpiAndLanguage(uMsg, wParam, lParam, true);
  return 0;
}

void MusicWnd::OnWindowInit(TNotifyUI&) {
  for (int c = 0; c < 3; ++c) {
    if (CSliderUI* slider = Slider(c)) {
      slider->SetMinValue(0);
      slider->SetMaxValue(9);
    }
  }
  // Also guards the index into levels: a group of 4 or more leaves tabs and sliders as the skin
  // set them.
  if (m_info.group < kAudioStyleGroups) {
    const int g = m_info.group;
    // The false suppresses the selection event, which is why the sliders are filled by hand below.
    if (COptionUI* tab = Tab(g)) tab->Selected(true, false);
    const auto& levels = m_info.levels[static_cast<size_t>(g)];
    SetSliderValues(levels[0], levels[1], levels[2]);
  }
  for (int g = 0; g < kAudioStyleGroups; ++g) {
    if (CControlUI* edit = m_pm.FindControl((L"audio_edit_name" + std::to_wstring(g + 1)).c_str())) edit->SetText(Name(g));
  }
}

void MusicWnd::OnSelectChanged(TNotifyUI& msg) {
  auto* tab = dynamic_cast<COptionUI*>(msg.pSender);
  // A tab that reports losing its selection must not change the group.
  if (!tab || !tab->IsSelected()) return;
  const int n = GroupOf(tab->GetName(), L"audio_select_tab");
  if (n == 0) return;
  // Names count from 1, groups from 0: "audio_select_tab2" stores group 1.
  m_info.group = static_cast<BYTE>(n - 1);
  const auto& levels = m_info.levels[static_cast<size_t>(n - 1)];
  SetSliderValues(levels[0], levels[1], levels[2]);
}

void MusicWnd::OnValueChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  for (int c = 0; c < 3; ++c) {
    if (msg.pSender->GetName() != kSliderNames[c]) continue;
    auto* slider = dynamic_cast<CSliderUI*>(msg.pSender);
    if (!slider) return;
    // The target group comes from the tabs, not from m_info.group; the slider range 0..9 fits a
    // BYTE.
    m_info.levels[static_cast<size_t>(GetSelectedGroup())][static_cast<size_t>(c)] = static_cast<BYTE>(slider->GetValue());
    return;
  }
}

void MusicWnd::OnNameEditKillFocus(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const int n = GroupOf(msg.pSender->GetName(), L"audio_edit_name");
  if (n == 0) return;
  CDuiString text = msg.pSender->GetText();
  if (text.IsEmpty()) {
    // The default goes to the edit as well as the record, so both show the same name: an emptied
    // "audio_edit_name2" gets kDefaultNames[1].
    text = kDefaultNames[n - 1];
    msg.pSender->SetText(text);
  }
  Name(n - 1) = text;
}
