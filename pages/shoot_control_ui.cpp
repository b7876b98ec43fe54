/*
 * Moves one bullet at a time between the page's controls and the JSON file of its gun. The
 * selected gun and bullet are the state that the methods share: they choose the file and the
 * entry, and each selection of a bullet ends by reading that entry into the checks and edits.
 * Writing goes the other way, through a fresh read of the whole file, so that the other bullets
 * survive. Import, export and reset copy whole files instead, and import and reset then select the
 * bullet again so that the page follows the file. The folders have to be set before InitControls,
 * which builds file paths from them.
 */
#include "pages/shoot_control_ui.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <new>
#include <string>

#include "device_core/json_file.h"
#include "device_core/trace_log.h"
#include "pages/control_lookup.h"
#include "pages/gun_file.h"

using namespace DuiLib;

namespace {

// The number appended to a prefix counts from 0, so the bullet shown to the user as 30 is the
// option "bullet_op_29".
constexpr wchar_t kGunOptionPrefix[] = L"shoot_gun_op_";
constexpr wchar_t kBulletOptionPrefix[] = L"bullet_op_";
constexpr wchar_t kLeftText[] = L"mouse_move_to_left_text";
constexpr wchar_t kRightText[] = L"mouse_move_to_right_text";
constexpr wchar_t kUpText[] = L"mouse_move_to_up_text";
constexpr wchar_t kDownText[] = L"mouse_move_to_down_text";

CDuiString Decimal(int value) {
  CDuiString text;
  text.Format(L"%d", value);
  return text;
}

// These two tests use the limits of the file format, while the selecting methods clamp to the
// page's own counts. They also stop the initial bullet -1 from reaching a file.
bool IsGun(int gun) { return gun >= 0 && gun < gun_file::kGunCount; }
bool IsBullet(int bullet) { return bullet >= 0 && bullet < gun_file::kBulletCount; }

// The value typed into an edit, clamped to its field; the edit then shows it.
int TakeValue(CControlUI* edit, int max) {
  // A missing edit counts as 0, and WriteBullet then hands 0 on for that field.
  if (edit == nullptr) return 0;
  const int value = gun_file::ParseClamped(edit->GetText(), max);
  // The clamped number goes back into the edit before the file is written, so page and file agree:
  // 300 typed as a distance becomes 255 in both.
  edit->SetText(Decimal(value));
  return value;
}

void SetValue(CControlUI* edit, int value) {
  if (edit != nullptr) edit->SetText(Decimal(value));
}

// Before the gun file at path is replaced: a file that holds no gun data the page can keep
// (unreadable, no JSON, or JSON of another shape) is kept beside it as "<name>.damaged". False
// when it could not be kept: the file must then stay as it is.
bool KeepIfDamaged(const std::wstring& path, const Json::Value& document) {
  // A null document also comes from a file that is merely missing or empty, so those cases go on
  // to KeepDamagedFile too.
  if (!document.isNull() && gun_file::HasGunFileShape(document)) return true;
  if (KeepDamagedFile(path)) return true;
  DebugTrace(L"ShootData: cannot keep the damaged file " + path + L", left as it is\n");
  return false;
}

}  // namespace

CShootControlUI::~CShootControlUI() = default;

CDuiString CShootControlUI::GunFilePath(int gun) const {
  return m_sShootFolder + L"ShootData_" + Decimal(gun) + L".Shoot";
}

COptionUI* CShootControlUI::FindOption(LPCTSTR prefix, int n) {
  return pages::FindPageControl<COptionUI>(this, CDuiString(prefix) + Decimal(n));
}

// The groups are renamed before the files are restored, because a restore ends in SelectBullet,
// which already selects an option.
void CShootControlUI::InitControls() {
  m_pGunOption0 = FindOption(kGunOptionPrefix, 0);
  m_pImportButton = pages::FindPageControl(this, L"shootdate_import_btn");
  m_pExportButton = pages::FindPageControl(this, L"shootdate_export_btn");
  m_pSaveButton = pages::FindPageControl(this, L"shootdate_save_btn");
  m_pResetButton = pages::FindPageControl(this, L"shootdate_reset_btn");
  m_pImageSwitch = pages::FindPageControl<CTabLayoutUI>(this, L"shoot_image_display_switch");
  m_pBulletEditLayout = pages::FindPageControl(this, L"bullet_edit_layout");
  m_pBulletIndex = pages::FindPageControl(this, L"bullet_select_index");
  m_pPrevButton = pages::FindPageControl(this, L"bullet_selected_prev");
  m_pNextButton = pages::FindPageControl(this, L"bullet_selected_next");
  m_pBulletOption0 = FindOption(kBulletOptionPrefix, 0);
  m_pXCheck = pages::FindPageControl<COptionUI>(this, L"bullet_x_check");
  m_pYCheck = pages::FindPageControl<COptionUI>(this, L"bullet_y_check");
  m_pXEdit = pages::FindPageControl(this, L"bullet_x_eidt");
  m_pYEdit = pages::FindPageControl(this, L"bullet_y_eidt");
  m_pDelayEdit = pages::FindPageControl(this, L"bullet_delay_eidt");

  // Option groups span the whole window: each page's guns and bullets get groups of their own,
  // or choosing a bullet on one mouse page would clear the bullet of another.
  const std::wstring suffix = L"_parent:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(this));
  // The suffix holds this page's address, which no other living page shares.
  const std::pair<LPCTSTR, int> groups[] = {{kGunOptionPrefix, m_nGunCount}, {kBulletOptionPrefix, m_nBulletCount}};
  for (const auto& [prefix, count] : groups) {
    for (int i = 0; i < count; ++i) {
      COptionUI* option = FindOption(prefix, i);
      // An option without a group stays without one. With the bare suffix as its group, an
      // ungrouped gun and an ungrouped bullet would land in the same group and clear each other.
      if (option == nullptr || *option->GetGroup() == L'\0') continue;
      const CDuiString group = option->GetGroup();
      // The search for the marker makes a second InitControls harmless to the names: a group that
      // already carries a suffix does not get another.
      if (group.Find(L"_parent:") < 0) option->SetGroup((group.str() + suffix).c_str());
    }
  }

  // The first restored file also selects bullet 0, since ResetGun passes the initial -1 to
  // SelectBullet, which clamps it. When no file needs restoring, the selected bullet is still -1
  // after this loop.
  for (int gun = 0; gun < m_nGunCount; ++gun) {
    // Missing, empty or no JSON: restored from the default. Another shape ("{}") stays.
    if (ReadJsonFile(GunFilePath(gun).str()).isNull()) ResetGun(gun);
  }
}

// Follow this with ShowSelectedBullet or SelectBullet before anything is saved: until then the
// edits hold the former gun's bullet, and SaveSelectedBullet would write it into the new gun's
// file.
void CShootControlUI::SelectGun(int gun) {
  for (int i = 0; i < m_nGunCount; ++i) {
    if (COptionUI* option = FindOption(kGunOptionPrefix, i)) option->Selected(false, false);
  }
  m_nSelectedGun = std::clamp(gun, 0, m_nGunCount - 1);
  if (COptionUI* option = FindOption(kGunOptionPrefix, m_nSelectedGun)) option->Selected(true, false);
  if (m_pImageSwitch != nullptr) m_pImageSwitch->SelectItem(m_nSelectedGun, false);
}

void CShootControlUI::SelectBullet(int bullet) {
  for (int i = 0; i < m_nBulletCount; ++i) {
    if (COptionUI* option = FindOption(kBulletOptionPrefix, i)) option->Selected(false, false);
  }
  // The clamp lets the previous and next buttons pass their number unchecked: next on bullet 29
  // asks for 30 and stays at 29, previous on 0 asks for -1 and stays at 0.
  m_nSelectedBullet = std::clamp(bullet, 0, m_nBulletCount - 1);
  if (COptionUI* option = FindOption(kBulletOptionPrefix, m_nSelectedBullet)) option->Selected(true, false);
  if (m_pBulletIndex != nullptr) m_pBulletIndex->SetText(Decimal(m_nSelectedBullet + 1));
  // Comes last because it reads the bullet named by the members set above.
  ShowSelectedBullet();
}

// Sets state and text together, so the label cannot lag behind the check. The two Update methods
// set only the text, for a state that has already changed.
void CShootControlUI::ShowDirection(COptionUI* check, bool selected, LPCTSTR selectedText, LPCTSTR clearedText) {
  if (check == nullptr) return;
  check->Selected(selected, false);
  check->SetText(selected ? selectedText : clearedText);
}

// Fills the controls without changing the selection, so after showing another bullet than the
// selected one, SaveSelectedBullet would still write to the selected one.
void CShootControlUI::ReadBullet(int gun, int bullet) {
  if (!IsGun(gun) || !IsBullet(bullet)) return;
  const gun_file::Bullet values = gun_file::ReadBullet(ReadJsonFile(GunFilePath(gun).str()), bullet);
  ShowDirection(m_pXCheck, values.left, kLeftText, kRightText);
  ShowDirection(m_pYCheck, values.up, kUpText, kDownText);
  SetValue(m_pXEdit, values.x);
  SetValue(m_pYEdit, values.y);
  SetValue(m_pDelayEdit, values.delay);
}

void CShootControlUI::WriteBullet(int gun, int bullet) {
  if (!IsGun(gun) || !IsBullet(bullet)) return;
  const std::wstring path = GunFilePath(gun).str();
  Json::Value document = ReadJsonFile(path);
  if (!KeepIfDamaged(path, document)) return;
  if (!gun_file::HasGunFileShape(document)) document = Json::Value(Json::objectValue);  // kept aside

  gun_file::Bullet values;
  // A missing or cleared check means right here and down in the next line.
  values.left = m_pXCheck != nullptr && m_pXCheck->IsSelected();
  values.up = m_pYCheck != nullptr && m_pYCheck->IsSelected();
  values.x = TakeValue(m_pXEdit, gun_file::kMaxDistance);
  values.y = TakeValue(m_pYEdit, gun_file::kMaxDistance);
  values.delay = TakeValue(m_pDelayEdit, gun_file::kMaxDelay);
  gun_file::WriteBullet(document, bullet, values);
  WriteJsonFile(path, document);  // a failure leaves the file as it was and is traced
}

void CShootControlUI::UpdateXDirectionText() {
  if (m_pXCheck != nullptr) m_pXCheck->SetText(m_pXCheck->IsSelected() ? kLeftText : kRightText);
}

void CShootControlUI::UpdateYDirectionText() {
  if (m_pYCheck != nullptr) m_pYCheck->SetText(m_pYCheck->IsSelected() ? kUpText : kDownText);
}

void CShootControlUI::ImportGunFile(const CDuiString& source) {
  if (source.IsEmpty()) return;
  CopyWholeFile(source.str(), GunFilePath(m_nSelectedGun).str());  // traces a failure
  // Runs after a failed copy too. The page then shows the values of the untouched file again, and
  // edits that were not saved are lost.
  SelectBullet(m_nSelectedBullet);
}

// Copies what is on disk, so values typed but not yet saved are not in the exported file.
void CShootControlUI::ExportGunFile(const CDuiString& target) {
  if (target.IsEmpty()) return;
  CopyWholeFile(GunFilePath(m_nSelectedGun).str(), target.str());
}

void CShootControlUI::ResetGun(int gun) {
  if (!IsGun(gun)) return;
  const std::wstring path = GunFilePath(gun).str();
  // The file is read only to decide whether it must be set aside; a proper gun file is overwritten
  // without a copy.
  if (!KeepIfDamaged(path, ReadJsonFile(path))) return;
  CopyWholeFile((m_sDefaultShootFolder + L"ShootData_" + Decimal(gun) + L".Shoot").str(), path);
  // Shows the selected gun, which need not be the one just reset.
  SelectBullet(m_nSelectedBullet);
}

// Gives null instead of throwing when memory runs out.
CControlUI* CreateShootControlUI() { return new (std::nothrow) CShootControlUI; }
