// The music colour window: the four named colour groups of the music light modes, each with a
// red, green and blue level 0..9, and the selected group. It edits its own copy of the record;
// the opener takes the copy back when ShowModal returned 1.
#pragma once

#include <stdexcept>

#include "app/audio_style.h"
#include "app/small_window.h"
#include "platform/dui/dui.h"

// A skin without the group tabs or the sliders.
class CMusicWndError : public std::runtime_error {
 public:
  CMusicWndError() : std::runtime_error("GetAudioLightInfo control is NULL") {}
};

class MusicWnd : public CSmallModalWnd {
 public:
  MusicWnd() = default;

  void SetAudioStyleInfo(const AudioStyleInfo& info) { m_info = info; }
  AudioStyleInfo GetAudioStyleInfo() const { return m_info; }
  // 0..3: the group of the selected tab, 0 when none is selected. Throws CMusicWndError when a
  // tab is missing.
  int GetSelectedGroup();
  // Throws CMusicWndError when a slider is missing.
  void SetSliderValues(int red, int green, int blue);

  LPCTSTR GetWindowClassName() const override { return _T("MusicWnd"); }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  DuiLib::CDuiString GetSkinFile() override { return _T("music.xml"); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI&) {}
  void OnValueChanged(DuiLib::TNotifyUI& msg);
  void OnNameEditKillFocus(DuiLib::TNotifyUI& msg);

 private:
  DuiLib::COptionUI* Tab(int group);
  DuiLib::CSliderUI* Slider(int component);
  DuiLib::CDuiString& Name(int group);

  AudioStyleInfo m_info;
  DuiLib::COptionUI* m_tabs[kAudioStyleGroups] = {};
  DuiLib::CSliderUI* m_sliders[3] = {};
};
