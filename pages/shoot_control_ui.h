// CShootControlUI: the gun settings page of a mouse ("ShootControlItem"). A mouse keeps four
// recoil-compensation patterns (guns) of 30 bullets; each bullet is six macro steps (left button
// down and up, a horizontal and a vertical move, two moves of distance 0). Each gun lives in its
// own file "ShootData_<gun>.Shoot" in the mouse's user data folder, with a default of the same
// name in the default data folder. The page shows one bullet of one gun at a time: every show
// reads the file and every write reads, changes and writes the whole file, so the page keeps
// nothing of a bullet in memory. It never talks to the device (the mouse uploads the four files
// when the user saves).
//
// Controls are looked up inside the page itself, so two mouse pages in one window keep their
// guns and bullets apart. A control missing from the skin is skipped. UI thread only.
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/controls.h"

class CShootControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  ~CShootControlUI() override;

  void SetShootFolder(const DuiLib::CDuiString& folder) { m_sShootFolder = folder; }
  void SetDefaultShootFolder(const DuiLib::CDuiString& folder) { m_sDefaultShootFolder = folder; }
  // Finds the controls (and gives the page's option groups names of their own), then restores
  // every gun file that is missing, empty or not JSON from its default; a file that cannot be
  // read as JSON is kept as "<name>.damaged" first. A file of another shape ("{}") stays.
  void InitControls();

  // Selects gun n (clamped to 0..3) and its picture page; the bullet shown is not read again.
  void SelectGun(int gun);
  // Selects bullet n (clamped to 0..29), shows its number 1..30 and reads it from the file.
  void SelectBullet(int bullet);
  int GetSelectedBullet() const { return m_nSelectedBullet; }
  int GetSelectedGun() const { return m_nSelectedGun; }
  void SelectPrevBullet() { SelectBullet(m_nSelectedBullet - 1); }
  void SelectNextBullet() { SelectBullet(m_nSelectedBullet + 1); }
  void ShowSelectedBullet() { ReadBullet(m_nSelectedGun, m_nSelectedBullet); }
  void SaveSelectedBullet() { WriteBullet(m_nSelectedGun, m_nSelectedBullet); }

  // Shows bullet b of gun g: direction checks (an "Action" of "down" in any case selects) and
  // the distances and delay. Missing or wrong-typed values show as "up" and 0. Nothing for a gun
  // outside 0..3 or a bullet outside 0..29.
  void ReadBullet(int gun, int bullet);
  // Writes the bullet's six steps from the page into the gun file; the rest of the file stays.
  // Distances are clamped to 0..255 and the delay to 0..65535, and the edits then show what was
  // written. A file that cannot be read as a gun file is kept as "<name>.damaged" first (and not
  // overwritten when that fails). Nothing for a gun outside 0..3 or a bullet outside 0..29.
  void WriteBullet(int gun, int bullet);

  // The direction checks' texts from their state (language keys).
  void UpdateXDirectionText();
  void UpdateYDirectionText();

  // Copies the file at source over the selected gun's file and shows the selected bullet of it.
  // An empty path (dialog cancelled) does nothing; a source that cannot be read leaves the gun
  // file untouched.
  void ImportGunFile(const DuiLib::CDuiString& source);
  // Copies the selected gun's file to target; an empty path does nothing.
  void ExportGunFile(const DuiLib::CDuiString& target);
  void ResetSelectedGun() { ResetGun(m_nSelectedGun); }
  // Copies the gun's default file over its file and shows the selected bullet.
  void ResetGun(int gun);

  // The path of a gun's file: the shoot folder + "ShootData_" + gun + ".Shoot".
  DuiLib::CDuiString GunFilePath(int gun) const;

 protected:
  // The gun or bullet option n, looked up at each selection.
  DuiLib::COptionUI* FindOption(LPCTSTR prefix, int n);
  void ShowDirection(DuiLib::COptionUI* check, bool selected, LPCTSTR selectedText, LPCTSTR clearedText);

  // The page's children in the order of its control table; null until InitControls.
  DuiLib::COptionUI* m_pGunOption0 = nullptr;         // "shoot_gun_op_0"
  DuiLib::CControlUI* m_pImportButton = nullptr;      // "shootdate_import_btn"
  DuiLib::CControlUI* m_pExportButton = nullptr;      // "shootdate_export_btn"
  DuiLib::CControlUI* m_pSaveButton = nullptr;        // "shootdate_save_btn"
  DuiLib::CControlUI* m_pResetButton = nullptr;       // "shootdate_reset_btn"
  DuiLib::CTabLayoutUI* m_pImageSwitch = nullptr;     // "shoot_image_display_switch"
  DuiLib::CControlUI* m_pBulletEditLayout = nullptr;  // "bullet_edit_layout"
  DuiLib::CControlUI* m_pBulletIndex = nullptr;       // "bullet_select_index"
  DuiLib::CControlUI* m_pPrevButton = nullptr;        // "bullet_selected_prev"
  DuiLib::CControlUI* m_pNextButton = nullptr;        // "bullet_selected_next"
  DuiLib::COptionUI* m_pBulletOption0 = nullptr;      // "bullet_op_0"
  DuiLib::COptionUI* m_pXCheck = nullptr;             // "bullet_x_check": selected moves left
  DuiLib::COptionUI* m_pYCheck = nullptr;             // "bullet_y_check": selected moves up
  DuiLib::CControlUI* m_pXEdit = nullptr;             // "bullet_x_eidt"
  DuiLib::CControlUI* m_pYEdit = nullptr;             // "bullet_y_eidt"
  DuiLib::CControlUI* m_pDelayEdit = nullptr;         // "bullet_delay_eidt"

  int m_nSelectedGun = 0;
  int m_nSelectedBullet = -1;
  int m_nGunCount = 4;
  int m_nBulletCount = 30;
  DuiLib::CDuiString m_sShootFolder;         // the mouse's user data folder, ending in "/"
  DuiLib::CDuiString m_sDefaultShootFolder;  // the default data folder, ending in "/"
};

// The control factory registered under "CShootControlUI".
DuiLib::CControlUI* CreateShootControlUI();
