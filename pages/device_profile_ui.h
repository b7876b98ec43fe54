// CDeviceProfileUI: the profile bar of a device page. It keeps the device's profile list
// "ProfileList.ini" (a JSON document despite its name) in step with the combo
// "device_profile_combo" (one item per profile, in list order), owns the profile files
// <identifier>.Json beside it, shows the selected profile's name in "device_profile_name_edit",
// and switches the page's nine operation tabs.
//
// The list on disk may change behind the bar or be damaged. The bar keeps its own copy of the
// list (m_ProfileListDoc); an operation takes the file as read only when its "profilelist" holds
// the same identifiers in the same order as that copy, and otherwise works on the copy, so no
// entry is ever lost. Identifiers become file names only when they are plain file names.
//
// All operations run on the user-interface thread.
#pragma once

#include <json/value.h>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"

// At most this many profiles per device.
inline constexpr int kMaxProfiles = 50;

class CDeviceProfileUI : public DuiLib::CHorizontalLayoutUI {
 public:
  CDeviceProfileUI();
  ~CDeviceProfileUI() override;

  void SetDeviceKind(int kind) { m_nDeviceKind = kind; }
  int GetDeviceKind() const { return m_nDeviceKind; }
  // folder: where "ProfileList.ini" and the profile files are, ending with "/". templatePath:
  // the device's default profile, the source of new and reset profiles.
  void SetProfilePaths(const DuiLib::CDuiString& folder, const DuiLib::CDuiString& templatePath);

  // Once per bar: gives the bar's option groups names of their own, loads the list file (a
  // missing, damaged or empty one becomes a list with the single profile "profile1"; a damaged
  // one is kept as "ProfileList.ini.damaged", and one that cannot be kept is never written while
  // the bar runs), gives an entry without a usable identifier a new one with a profile file from
  // the template, fills the combo, selects the stored profile (entry 0 when the stored index is
  // not one) and shows the operation tabs of the device kind.
  void LoadProfiles();
  // Selects combo item index (notify: whether the combo raises "itemselect"), shows its name and
  // makes it the current profile, stored as "profileselect". An index that is no item changes
  // nothing.
  void SelectProfile(int index, bool notify);
  // The identifier (file name without ".Json") of the current profile; empty before the first
  // selection.
  DuiLib::CDuiString GetCurrentProfileUUID() const { return m_sCurrentUUID; }
  // The combo's selection; -1 without one or without the combo.
  int GetSelectedProfileIndex();
  void ShowSelectedNameInEdit();
  DuiLib::CDuiString GetNameEditText();
  void SetNameEditText(const DuiLib::CDuiString& text);
  void ShowProfileMenu(int show);
  bool IsProfileMenuVisible();
  // Selects operation tab n (1 to 9) and unselects the other eight, without notifications;
  // nothing at all when the layout lacks one of the nine.
  void SelectOperationTab(int n);
  // Shows or hides the screen operation tab: a keyboard knows whether it has a screen only once
  // it has read its device information.
  void ShowScreenTab(bool show);

  // Profile commands. Each does nothing without the combo. Adding stops with the message box
  // "message_text_32" at kMaxProfiles; none of them selects an item or changes the current
  // profile.
  // A new profile "profile<n>" (smallest n whose name is free) from the template; it becomes
  // "profileselect" but is not selected.
  void NewProfile();
  // A copy of the selected profile named "<name> copy" (again " copy" while taken).
  void CopySelectedProfile();
  // A profile made from the JSON file at path, named name ("(1)", "(2)", ... appended while
  // taken). A file that is not a JSON object gives a profile of the two identifying keys only.
  void ImportProfile(const DuiLib::CDuiString& path, const DuiLib::CDuiString& name);
  // Writes the selected profile's file to path, byte for byte. 0 when written; -1 when nothing
  // was written (no selection, the profile does not read as a JSON object, the write failed).
  int ExportSelectedProfile(const DuiLib::CDuiString& path);
  // Deletes the selected profile (entry and file) while at least two exist; "profileselect"
  // becomes the entry before it (0 for the first). The combo then selects a neighbour itself
  // and raises "itemselect".
  void DeleteSelectedProfile();
  // 1 renamed; 0 refused (another profile has the name in any letter case, no combo, no
  // selection); 2 refused (blank); 3 refused (holds "&"); 4 not renamed: the list or the profile
  // file could not be written (the bar still shows the old name).
  int RenameSelectedProfile(const DuiLib::CDuiString& name);
  // The selected profile's file becomes the template with the profile's name and identifier; a
  // headset (kind 7) keeps its custom equaliser names and values.
  void ResetSelectedProfile();
  // The number of profiles, from the list as it is now; GetProfilePath then names entry index's
  // file ("" for an index outside that list).
  int GetProfileCount();
  DuiLib::CDuiString GetProfilePath(int index);

 private:
  enum class AddKind { New, Copy, Import };

  DuiLib::CComboUI* Combo();
  DuiLib::CEditUI* NameEdit();
  DuiLib::CControlUI* MenuLayout();
  DuiLib::COptionUI* OperationTab(int n);  // n 1 to 9
  void SeparateOptionGroups();
  void ShowTabsOfKind();

  std::wstring ListPath() const;
  std::wstring ProfilePath(const std::string& uuid) const;
  // The list to change: the file as read when it matches the bar's copy, else the copy.
  Json::Value ListForChange();
  // Makes the document the bar's copy and writes the list file (not a held one); whether written.
  bool StoreList(const Json::Value& list);
  // The identifier of the bar's entry index; empty when there is none.
  std::string UuidAt(int index) const;
  // A new identifier for a profile file in the folder.
  std::string NewUuid() const;
  // Writes a profile file: source (when it is an object) with the two identifying keys set.
  bool WriteProfileFile(Json::Value source, const std::string& name, const std::string& uuid);

  bool NameTaken(const DuiLib::CDuiString& name, int skipIndex);
  void AppendComboItem(const DuiLib::CDuiString& name);
  bool AtProfileLimit();
  void AddProfile(AddKind kind, const Json::Value& importedSource, DuiLib::CDuiString name);

  int m_nDeviceKind = 0;
  DuiLib::CDuiString m_sProfileFolder;
  DuiLib::CDuiString m_sTemplatePath;
  DuiLib::CDuiString m_sCurrentUUID;
  Json::Value m_ProfileListDoc;
  Json::Value m_CountListDoc;
  DuiLib::CComboUI* m_pProfileCombo = nullptr;
  DuiLib::CEditUI* m_pNameEdit = nullptr;
  DuiLib::COptionUI* m_pOperationTabs[9] = {};
  DuiLib::CControlUI* m_pMenuLayout = nullptr;
  // The list file is damaged and could not be kept aside: the bar works on its own list and
  // never writes the file while it runs.
  bool m_bListFileHeld = false;
  // Makes this bar's option group names unique in the window.
  int m_nGroupSuffix = 0;
};

// The control factory registered under "CDeviceProfileUI".
DuiLib::CControlUI* CreateDeviceProfileUI();
// Registers it with the control factory under that name.
void RegisterProfileBar();
