// The profile bar built headless from an inline skin, with a profile folder and a template of its
// own, on the stepping clock at a fixed local time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>

#include "device_core/json_file.h"
#include "pages/device_profile_ui.h"
#include "pages/msg_wnd.h"
#include "pages/own_widgets.h"
#include "platform/dui/manager.h"
#include "platform/dui/resource.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace profile_bar_test {

namespace fs = std::filesystem;

inline constexpr const wchar_t* kTabs[9] = {L"deng_Op_tab",       L"key_Op_tab",   L"macro_Op_tab",
                                            L"system_Op_tab",     L"cursor_Op_tab", L"6533_voice_Op_tab",
                                            L"magic_Op_tab",      L"Virtual7.1_Op_tab", L"screen_Op_tab"};

// A bar named name with its combo, name edit, nine operation tabs in the group "op_tab" (the
// headset's three hidden, as a layout has them) and its menu; `omit` names a control left out.
inline std::wstring BarXml(const std::wstring& name, const std::wstring& omit = L"") {
  std::wstring xml = L"<DeviceProfile name=\"" + name + L"\" height=\"60\">";
  if (omit != L"device_profile_combo") xml += L"<Combo name=\"device_profile_combo\" width=\"120\"/>";
  if (omit != L"device_profile_name_edit") xml += L"<Edit name=\"device_profile_name_edit\" width=\"100\"/>";
  for (const wchar_t* tab : kTabs) {
    if (omit == tab) continue;
    const std::wstring t(tab);
    const bool headsetOnly = t == L"6533_voice_Op_tab" || t == L"magic_Op_tab" || t == L"Virtual7.1_Op_tab";
    xml += L"<OptionGroupThis name=\"" + t + L"\" group=\"op_tab\" width=\"30\"" +
           (headsetOnly ? L" visible=\"false\"" : L"") + L"/>";
  }
  xml += L"<HorizontalLayout name=\"profile_menu_layout\" visible=\"false\"><Button name=\"device_add_btn\"/>"
         L"</HorizontalLayout></DeviceProfile>";
  return xml;
}

inline std::wstring Skin(const std::wstring& bars) {
  return L"<Window size=\"900,300\"><VerticalLayout>" + bars + L"</VerticalLayout></Window>";
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

inline Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value, false)) << text;
  return value;
}

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

class ProfileBarTest : public ::testing::Test {
 protected:
  // 2024-03-07 09:05:02.042, the local time of every test.
  static SYSTEMTIME TestTime(WORD year = 2024) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 2;
    t.wMilliseconds = 42;
    return t;
  }

  void SetUp() override {
    platform::Clock::UseManual(1000, TestTime());
    RegisterOwnWidgets();
    RegisterProfileBar();
    // The message box comes from the shipped skin beside the test program.
    DuiLib::CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    templatePath = templates.Write(L"default.Json", kTemplate);
  }
  void TearDown() override {
    CloseAllMessageBoxes();
    pellix::test::DuiHost::Pump();
  }

  // Opens the window with the given bars.
  void Open(const std::wstring& bars) {
    host = std::make_unique<pellix::test::DuiHost>(Skin(bars));
    ASSERT_TRUE(host->Open(900, 300));
  }
  CDeviceProfileUI* Bar(const wchar_t* name = L"bar") { return host->FindAs<CDeviceProfileUI>(name); }
  // Opens one bar of the kind on the profile folder and loads it.
  CDeviceProfileUI* Load(int kind = 2, const std::wstring& omit = L"") {
    Open(BarXml(L"bar", omit));
    CDeviceProfileUI* bar = Bar();
    EXPECT_NE(bar, nullptr);
    if (bar == nullptr) return nullptr;
    bar->SetDeviceKind(kind);
    bar->SetProfilePaths(folder.Path(), templatePath);
    bar->LoadProfiles();
    return bar;
  }
  template <class T = DuiLib::CControlUI>
  T* Child(DuiLib::CControlUI* bar, const wchar_t* name) {
    return dynamic_cast<T*>(host->Manager().FindSubControlByName(bar, name));
  }
  std::vector<std::wstring> ComboTexts(CDeviceProfileUI* bar) {
    std::vector<std::wstring> texts;
    auto* combo = Child<DuiLib::CComboUI>(bar, L"device_profile_combo");
    for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetItemAt(i)->GetText().str());
    return texts;
  }

  fs::path Native(const std::string& name) const { return fs::path(platform::ToUtf8(folder.Path())) / name; }
  std::string Bytes(const std::string& name) const { return ReadBytes(Native(name)); }
  Json::Value List() const { return ReadJsonFile(folder.Path() + L"ProfileList.ini"); }
  void PutList(const std::string& text) { folder.Write(L"ProfileList.ini", text); }
  Json::Value Profile(const std::string& uuid) const {
    return ReadJsonFile(folder.Path() + platform::FromUtf8(uuid) + L".Json");
  }
  // A list of profiles named by names, with identifiers "id0", "id1", ... and their files (each
  // with its index as "Device"[0]."Own").
  void PutProfiles(const std::vector<std::string>& names, int select = 0) {
    Json::Value list;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string uuid = "id" + std::to_string(i);
      Json::Value& entry = list["profilelist"][static_cast<Json::ArrayIndex>(i)];
      entry["profilename"] = names[i];
      entry["profileUUID"] = uuid;
      Json::Value profile;
      profile["profilename"] = names[i];
      profile["profileUUID"] = uuid;
      profile["Device"][0]["Own"] = static_cast<int>(i);
      folder.Write(platform::FromUtf8(uuid) + L".Json", JsonFileText(profile));
    }
    list["profileselect"] = select;
    PutList(JsonFileText(list));
  }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    const Json::Value list = List();
    for (const Json::Value& entry : list["profilelist"]) names.push_back(entry["profilename"].asString());
    return names;
  }
  std::vector<std::string> ListUuids() const {
    std::vector<std::string> uuids;
    const Json::Value list = List();
    for (const Json::Value& entry : list["profilelist"]) uuids.push_back(entry["profileUUID"].asString());
    return uuids;
  }

  static constexpr char kTemplate[] =
      R"({"Device": [{"LightInfo": {"Red": 9}, "CustomEQNameInfo": ["template"], "CustomEQHzValueInfo": [0]}],)"
      R"( "profilename": "default", "profileUUID": "default"})";

  pellix::test::DuiEnvironment env;
  pellix::test::TempFolder folder;
  pellix::test::TempFolder templates;
  std::wstring templatePath;
  std::unique_ptr<pellix::test::DuiHost> host;
};

}  // namespace profile_bar_test
