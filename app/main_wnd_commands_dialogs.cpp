// The modal windows the main window opens, the list of updatable items handed to the settings
// window, and the open and save file dialogs of the main window's commands.
#include "app/main_wnd.h"
#include "app/main_wnd_commands.h"
#include "device_core/text_helpers.h"

using namespace DuiLib;

const std::array<UpdateRecord, kModelTableRows> ModelTable = {{
    {1, 0, L"ZT40A17", L"MS", L""},
    {1, 0, L"ZT40A16", L"KB", L""},
    {2, 0, L"ZT40A09_1", L"Brevik R180-GP Wired Mechanical Keyboard", L""},
    {0, 0, L"ALL", L"AP", L"V0100"},
}};

// Until the platform's file dialogs exist every dialog counts as cancelled.
bool CMainWnd::OpenFileDialog(LPCTSTR, HWND, CDuiString&) { return false; }
bool CMainWnd::SaveFileDialog(LPCTSTR, HWND, CDuiString&) { return false; }
void CMainWnd::ShowMusicWnd() {}
void CMainWnd::ShowDpiColorPicker(int) {}
void CMainWnd::BuildUpdateRecords() {}
