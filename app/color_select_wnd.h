// The colour picker: a modal window with a palette, twenty preset colours, twenty favourite
// slots the user fills, a preview and decimal red, green and blue edits. The presets, the
// favourites and their selections live in the user's "color_option_info.config" (a default in
// the default-data folder). The opener reads GetColor() after ShowModal returned 1.
#pragma once

#include <json/value.h>

#include "app/small_window.h"
#include "platform/dui/dui.h"

class CColorSelectWnd : public CSmallModalWnd {
 public:
  static constexpr int kOptionCount = 20;

  CColorSelectWnd() = default;

  // The colour to start from: preview, palette and edits show it.
  void SetColor(DWORD argb);
  DWORD GetColor() const { return m_color; }
  // The preview's background colour (0 without a preview).
  DWORD GetShownColor();
  void Set7ColorEnabled(bool enabled);
  void Set7ColorSelected(bool selected);
  bool Is7ColorSelected() const { return m_sevenColor; }
  int GetSelectedOption() const { return m_selectedOption; }
  int GetSelectedFavourite() const { return m_selectedFavourite; }

  // The user's colour file.
  static std::wstring UserFilePath();
  static std::wstring DefaultFilePath();

  LPCTSTR GetWindowClassName() const override { return _T("ColorSelectWnd"); }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  DuiLib::CDuiString GetSkinFile() override { return _T("PalletDialog.xml"); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnCheckClick(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI&) {}
  void OnKillFocus(DuiLib::TNotifyUI& msg);

 private:
  // The user's file as a document of the expected shape; a file that is missing or cannot be
  // used is replaced by the default (a damaged one kept beside it first). Null when neither is
  // there.
  Json::Value LoadColorFile();
  void LoadColorOptions(const Json::Value& info);
  void LoadCollectColorOptions(const Json::Value& info);
  void SaveColorOptions();
  void SaveCollectColorOptions();
  void UpdateCollectColor();
  void ShowComponents(DWORD argb);
  void SetPreviewColor(DWORD argb);
  DuiLib::COptionUI* Option(const wchar_t* prefix, int index);

  DuiLib::CColorPaletteUI* m_pallet = nullptr;
  DWORD m_color = 0;
  int m_selectedOption = 4;
  int m_selectedFavourite = 0;
  bool m_sevenColor = false;
};
