// The found-device list, the hot-plug thread and the device tabs. Until the supported-interface
// table and the tab creators exist, the list is empty, no tab is made and the hot-plug thread
// only reports its first pass, which shows the window.
#include "app/main_wnd.h"

using namespace DuiLib;

void CMainWnd::InitFoundDevices() { m_foundDevices.clear(); }

void CMainWnd::CreateDefaultDeviceTabs() {}

namespace {

// The device tabs of "device_select_layout".
std::vector<CDeviceOptionUI*> DeviceTabs(CPaintManagerUI& pm) {
  std::vector<CDeviceOptionUI*> tabs;
  auto* layout = dynamic_cast<CContainerUI*>(pm.FindControl(_T("device_select_layout")));
  if (!layout) return tabs;
  for (int i = 0; i < layout->GetCount(); ++i)
    if (auto* tab = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i))) tabs.push_back(tab);
  return tabs;
}

}  // namespace

COstrelUSBDevice* CMainWnd::GetCurrentDevice() {
  for (CDeviceOptionUI* tab : DeviceTabs(m_pm))
    if (tab->IsShown() && tab->IsDeviceSelected()) return tab->GetDevice();
  return nullptr;
}

int CMainWnd::CountShownDeviceTabs() {
  int shown = 0;
  for (CDeviceOptionUI* tab : DeviceTabs(m_pm)) shown += tab->IsShown() ? 1 : 0;
  return shown;
}

LRESULT CMainWnd::OnDeviceArrived(WPARAM, LPARAM) { return 0; }
LRESULT CMainWnd::OnDeviceRemoved(WPARAM, LPARAM) { return 0; }
LRESULT CMainWnd::OnWirelessModeResult(WPARAM, LPARAM) { return 0; }

unsigned CMainWnd::DeviceCaptureThreadProc(void* param) {
  auto* p = static_cast<ThreadParam*>(param);
  // The first pass is done: the window shows itself.
  ::PostMessageW(g_hMainWnd, UWM_SHOW_INSTANCE_MSG, 0, 0);
  ::WaitForSingleObject(p->stopEvent, INFINITE);
  return 0;
}
