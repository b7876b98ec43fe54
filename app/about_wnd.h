// The about box: the program's version after the language's "software_rev_text" wording; the
// rest comes from its skin.
#pragma once

#include "app/small_window.h"
#include "platform/dui/dui.h"

class CAboutWnd : public CSmallModalWnd {
 public:
  CAboutWnd() = default;

  // "software_ver_label" shows the translated "software_rev_text" (resolved through the hidden
  // label "text_test") followed by version.
  void SetVersion(LPCTSTR version);

  LPCTSTR GetWindowClassName() const override { return _T("AboutWnd"); }
  void InitWindow() override { FindCaptionControls(); }
  void OnClick(DuiLib::TNotifyUI& msg) override { OnCaptionClick(msg); }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  DuiLib::CDuiString GetSkinFile() override { return _T("AboutWnd.xml"); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) {}
  void OnItemSelect(DuiLib::TNotifyUI&) {}
};
