/*
 * Builds a small modal window from a skin held in the code, puts the caller's text in it and
 * blocks until it closes.
 */
#include "app/startup_box.h"

#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

class CStartupBox : public WindowImplBase {
 public:
  explicit CStartupBox(std::wstring text) : m_text(std::move(text)) {}

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("StartupBox"); }
  CDuiString GetSkinFile() override {
    return _T("<Window size=\"460,180\" caption=\"0,0,0,40\">"
              "<VerticalLayout bkcolor=\"#FF1B1F26\" inset=\"16,16,16,16\">"
              "<Text name=\"box_text\" textcolor=\"#FFE6EAF0\" showhtml=\"false\" multiline=\"true\"/>"
              "<HorizontalLayout height=\"32\"><Control/>"
              "<Button name=\"box_ok\" text=\"OK\" resourcetext=\"false\" width=\"90\" textcolor=\"#FFFFFFFF\" "
              "bkcolor=\"#FF00AAFF\"/></HorizontalLayout>"
              "</VerticalLayout></Window>");
  }
  void InitWindow() override {
    // Set here rather than in the skin string, so the text needs no XML escaping.
    if (CControlUI* text = m_pm.FindControl(_T("box_text"))) text->SetText(m_text.c_str());
  }
  void OnClick(TNotifyUI& msg) override {
    // The name must match the button's in the skin, or a click no longer closes the box.
    if (msg.pSender && msg.pSender->GetName() == _T("box_ok")) Close(IDOK);
  }

 private:
  std::wstring m_text;
};

}  // namespace

void ShowStartupErrorBox(const std::wstring& text) {
  CStartupBox box(text);
  if (!box.Create(nullptr, L"Brevik R210-NX", WS_POPUP | WS_CAPTION, 0, 0, 0, 460, 180)) return;
  box.CenterWindow();
  // Blocks, so the box on the stack outlives its window.
  box.ShowModal();
}
