// CMacroControlUI: the macro page of a keyboard's or mouse's device page ("MacroControlItem").
// It shows the device's named macros ("macro_name_list", kept in "macro.config"), the actions of
// the selected macro ("macro_action_list", kept in the macro's ".mac" file; see
// pages/macro_file.h), and records keyboard and mouse input into the action list while the main
// window has the input hooks installed.
//
// The action list is the working copy of the shown macro: each row carries its event as JSON
// text in its user data; Save turns the rows back into the file. The main window routes the
// page's clicks, its list selection, the action menu and the hook messages to these operations
// and saves after each edit.
//
// Controls are looked up by name inside the page at every use (two pages may share a window);
// a control missing from the skin is skipped. UI thread only.
#pragma once

#include <vector>

#include <json/value.h>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "pages/control_lookup.h"
#include "platform/dui/list.h"
#include "platform/input/hook_records.h"

// Page timers (control timers of the page itself).
inline constexpr UINT TIMER_MACRO_SCROLL = 4101;  // one-shot 50 ms: the selected row is made visible
inline constexpr UINT TIMER_FOLLOW_MOUSE = 4102;  // every 150 ms while following the mouse
// The timer of the page's window that tells the main window the event limit was reached (it
// then stops the recording and saves, which drops the rows past the limit).
inline constexpr UINT TIMER_MACRO_REFRESH = 1056;

// The "follow the mouse" check box of the recording options, shared by the page's parts.
inline constexpr wchar_t kMacroFollowMouse[] = L"macro_follow_mouse";

class CMacroControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  CMacroControlUI();
  ~CMacroControlUI() override;

  // Timer events go to OnTimer, then every event to the base.
  void DoEvent(DuiLib::TEventUI& event) override;
  void OnTimer(UINT id);

  // The macro list ------------------------------------------------------------------------
  // The folder of "macro.config" and the ".mac" files, ending in "/".
  void SetMacroFolder(const DuiLib::CDuiString& folder) { m_sMacroFolder = folder; }
  // Rebuilds "macro_name_list" and the name snapshot from "macro.config" and selects the first
  // macro; with none, the macro controls are disabled. Nothing before a folder is set.
  void LoadMacroConfig();
  // The names as the last LoadMacroConfig read them.
  std::vector<DuiLib::CDuiString> GetMacroNames() const { return m_vMacroNames; }
  // The selected row of "macro_name_list"; -1 when none.
  int GetSelectedMacroIndex();
  // Adds "macro_<n>" (the lowest n free without regard to case), with a new Guid, and selects
  // it. At 50 macros a message box says so and the result is empty.
  DuiLib::CDuiString AddMacro();
  // The same with a name made from the file name of path ("abc" for ".../abc.mac", then "abc_2",
  // "abc_3" ...; the last row that begins with the name decides the number).
  DuiLib::CDuiString AddMacroNamed(const DuiLib::CDuiString& path);
  // Deletes the selected macro with its file; returns its index. -1 when none is selected or
  // "macro.config" cannot be written (nothing is deleted then).
  int DeleteSelectedMacro();
  // Renames the selected macro to the text of "macro_edit_macroname". Result and index:
  // "" / -1 nothing selected; "message_text_5_2" / -2 a leading space; "IsEmpty" / -2 an empty
  // or blank name; "IsEmpty" / -1 a name holding one of < > : " space / \ | ? # % & * = (the
  // page has shown "message_text_36"); "message_text_5" / the index when a macro has that name
  // (case ignored); kRenameNotStored (msg_wnd.h) / -2 when "macro.config" cannot be read or written (the
  // row keeps its name); else the new name / the index.
  DuiLib::CDuiString RenameSelectedMacro(int& index);
  // The selected macro's name back into "macro_edit_macroname" (empty without a selection).
  void RestoreMacroNameEdit();

  // Macro files -----------------------------------------------------------------------------
  // Shows the selected macro: its actions, its follow-mouse option and its name.
  void ShowSelectedMacro();
  // Fills the action list (and "macro_follow_mouse", with its notification) from the file;
  // always true. A missing, unreadable or non-object file leaves the list empty.
  bool LoadMacroFile(const DuiLib::CDuiString& path);
  void Save() { SaveSelectedMacro(); }
  void SaveSelectedMacro();
  // Writes the selected macro's rows to path. Rows past the event limit are removed first and a
  // modeless box reports the limit ("message_text_17" with its first "%d" made the limit).
  void SaveMacroFile(const DuiLib::CDuiString& path);
  // Shows the selected macro again as last saved.
  void Cancel() { ShowSelectedMacro(); }
  // Cuts the file's "Events" to the event limit; the other members stay.
  void TrimMacroFile(const DuiLib::CDuiString& path);
  // Adds a macro made from the file at path; its name, or empty when nothing was added.
  DuiLib::CDuiString ImportMacro(const DuiLib::CDuiString& path);
  // Copies the selected macro's file (as last saved) to destination.
  void ExportMacro(const DuiLib::CDuiString& destination);

  // Action list editing (the current row is the list's selection) ---------------------------
  void MoveEventToTop();
  void MoveEventToBottom();
  void MoveEventUp();
  void MoveEventDown();
  void DeleteSelectedEvent();
  void DeleteAllEvents();
  // Inserts a mouse action after the current row (at 0 in an empty list): message WM_LBUTTON*,
  // WM_RBUTTON*, WM_MBUTTON* (parameter unused), WM_XBUTTON* (parameter 0 forward, else back)
  // or WM_MOUSEMOVE (parameter 0 left, 1 right, 2 up, 3 down; distance the byte it points to,
  // or, when null, the value of the direction's move edit clamped to 0..255, which the edit then
  // shows). At the event limit a placeholder row is added and TIMER_MACRO_REFRESH armed.
  void InsertMouseAction(int message, int parameter, const BYTE* distance);
  void InsertLeftButtonDown() { InsertMouseAction(WM_LBUTTONDOWN, 0, nullptr); }
  void InsertLeftButtonUp() { InsertMouseAction(WM_LBUTTONUP, 0, nullptr); }
  void InsertRightButtonDown() { InsertMouseAction(WM_RBUTTONDOWN, 0, nullptr); }
  void InsertRightButtonUp() { InsertMouseAction(WM_RBUTTONUP, 0, nullptr); }
  void InsertMiddleButtonDown() { InsertMouseAction(WM_MBUTTONDOWN, 0, nullptr); }
  void InsertMiddleButtonUp() { InsertMouseAction(WM_MBUTTONUP, 0, nullptr); }
  void InsertForwardButtonDown() { InsertMouseAction(WM_XBUTTONDOWN, 0, nullptr); }
  void InsertForwardButtonUp() { InsertMouseAction(WM_XBUTTONUP, 0, nullptr); }
  void InsertBackButtonDown() { InsertMouseAction(WM_XBUTTONDOWN, 1, nullptr); }
  void InsertBackButtonUp() { InsertMouseAction(WM_XBUTTONUP, 1, nullptr); }
  void InsertHorizontalMove(bool left) { InsertMouseAction(WM_MOUSEMOVE, left ? 0 : 1, nullptr); }
  void InsertVerticalMove(bool up) { InsertMouseAction(WM_MOUSEMOVE, up ? 2 : 3, nullptr); }

  // Recording --------------------------------------------------------------------------------
  // mode 1 record time, 2 fixed time, 3 ignore time. 1 started; 0 refused, with a message box
  // that says why: no macro is selected, or follow mouse with actions in the list.
  int StartRecord(int mode);
  void StopRecord();
  void SetEditingEnabled(bool enabled);
  bool IsFixedTimeChecked();
  // Takes the fixed delay from "macro_fixed_time_edit" (10..65535; below 10 a box says so).
  void ReadFixedTime();
  void OnFixedTimeChanged();
  void OnFollowMouseChanged();
  void ReadPointerSpeed();
  // Lowers the event limit to what fits blocks of 128 bytes of the device's macro space; a space
  // that holds no event leaves the limit (and is traced).
  void LimitMaxEvents(int blocks);
  int GetMaxEvents() const { return m_nMaxEvents; }
  void BeginFollowMouse();
  void AppendCursorMoves();

  // The hook handlers: wParam the input's window message, the record of the event (null:
  // nothing). Append at the end, insert before or after the current row, or replace it.
  void AppendKeyEvent(WPARAM wParam, const KBDLLHOOKSTRUCT* key);
  void InsertKeyEventBefore(WPARAM wParam, const KBDLLHOOKSTRUCT* key);
  void InsertKeyEventAfter(WPARAM wParam, const KBDLLHOOKSTRUCT* key);
  void ReplaceWithKeyEvent(WPARAM wParam, const KBDLLHOOKSTRUCT* key);
  void AppendMouseEvent(WPARAM wParam, const MSLLHOOKSTRUCT* mouse);
  void InsertMouseEventBefore(WPARAM wParam, const MSLLHOOKSTRUCT* mouse);
  void InsertMouseEventAfter(WPARAM wParam, const MSLLHOOKSTRUCT* mouse);
  void ReplaceWithMouseEvent(WPARAM wParam, const MSLLHOOKSTRUCT* mouse);

 protected:
  enum class Place { Append, Before, After, Replace };
  // What a recorded input becomes: the event item without "Delay", its name label and style.
  struct Recorded {
    Json::Value item;
    const wchar_t* label = nullptr;
    const wchar_t* style = nullptr;
  };

  template <class T = DuiLib::CControlUI>
  T* Find(LPCTSTR name);
  DuiLib::CListUI* ActionList();
  DuiLib::CListUI* NameList();
  HWND PageWindow() const;
  void SetEnabledOf(LPCTSTR name, bool enabled);
  void EnableMacroControls(bool enabled);
  // A row of the action list for an event: the three children, the look of the label rules
  // (or the label and style given), the delay text and the user data.
  DuiLib::CListContainerElementUI* BuildActionRow(const Json::Value& item, const DuiLib::CDuiString& delayText,
                                                  const DuiLib::CDuiString& userData,
                                                  const wchar_t* label = nullptr, const wchar_t* style = nullptr);
  DuiLib::CDuiString RowDelayText(DuiLib::CControlUI* row);
  void SetRowDelay(DuiLib::CControlUI* row, const DuiLib::CDuiString& text);
  void AddLimitPlaceholder();
  void MoveSelectedEvent(int newIndex, bool clearMarks);
  // "macro.config" as the list shows it: read, kept aside when it is unreadable, and its
  // "MacroInfo" rebuilt from the rows when it is not one entry per row with the rows' Guids in
  // order (other members and an entry's other keys stay). False when it must not be written.
  bool ReadConfigForRows(Json::Value& config);
  // Whether "macro.config" was written.
  bool WriteConfig(const Json::Value& config);
  DuiLib::CDuiString AddMacroRow(const DuiLib::CDuiString& name);
  bool RecordKey(WPARAM wParam, const KBDLLHOOKSTRUCT* key, int handler, Recorded& out);
  bool RecordMouse(WPARAM wParam, const MSLLHOOKSTRUCT* mouse, int handler, Recorded& out);
  void PlaceRecorded(Place place, const Recorded& recorded);
  void ReplaceRecorded(const Recorded& recorded);
  bool OnStopButton(const POINT& pt);

  int m_nRecordMode = 1;
  int m_bRecordedEvent = 0;
  int m_nFixedDelay = 50;
  DWORD m_dwLastEventTick = 0;
  DuiLib::CDuiString m_sMacroFolder;
  std::vector<DuiLib::CDuiString> m_vMacroNames;
  POINT m_ptLastCursor{};
  int m_nPointerSpeed = 10;
  int m_nMaxEvents = 250;
};

// The control factory registered under "CMacroControlUI".
DuiLib::CControlUI* CreateMacroControlUI();

// The repeat states of the eight hook handlers are shared by every macro page; each start of a
// recording begins them anew (StartRecord). Tests start each case from a fresh process's states.
void ResetMacroRecordRepeatStates();

template <class T>
T* CMacroControlUI::Find(LPCTSTR name) {
  return pages::FindPageControl<T>(this, name);
}
