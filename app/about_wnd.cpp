/*
 * Composes the about box's version line from translated wording plus a version string, and
 * repaints the window on a language change.
 */
#include "app/about_wnd.h"

#include "app/main_wnd_messages.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CAboutWnd, CSmallModalWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CAboutWnd::OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, CAboutWnd::OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, CAboutWnd::OnSelectChanged)
DUI_END_MESSAGE_MAP()

void CAboutWnd::SetVersion(LPCTSTR version) {
  CControlUI* probe = m_pm.FindControl(_T("text_test"));
  CControlUI* label = m_pm.FindControl(_T("software_ver_label"));
  if (!label) return;
  CDuiString wording;
  if (probe) {
    probe->SetText(_T("software_rev_text"));
    wording = probe->GetText();
  }
  // The joined text is no longer a resource key, so lookup is turned off before it is set.
  label->SetResourceText(false);
  label->SetText((wording + (version ? version : _T(""))).GetData());
}

LRESULT CAboutWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // Stays FALSE even for the language change, so the message still counts as unhandled.
  bHandled = FALSE;
  if (uMsg == UWM_LANGUAGE_CHANGED) RepaintAll();
  return 0;
}
