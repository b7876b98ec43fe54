// The lint of the shipped run-time files: the files of resources/ pass it, and each kind of fault
// it exists for is reported when a damaged copy is linted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device_core/json_file.h"
#include "devices/headset_device.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/light_control_ui.h"
#include "pages/list_row_elements_ui.h"
#include "pages/macro_control_ui.h"
#include "pages/magic_control_ui.h"
#include "pages/mp_device_power_ui.h"
#include "pages/own_widgets.h"
#include "pages/select_panel_ui.h"
#include "pages/shoot_control_ui.h"
#include "platform/win/winshell.h"
#include "tests/lint/resource_lint.h"
#include "tests/support/dui_support.h"

namespace fs = std::filesystem;
using pellix::lint::Findings;
using pellix::test::DuiEnvironment;
using pellix::test::TempFolder;
using ::testing::HasSubstr;

namespace {

const fs::path kResources = PELLIX_RESOURCES_DIR;
const char kVendor[] = "7a3c";  // the brand's USB vendor id, as sysfs writes it

std::string Joined(const Findings& findings) {
  std::ostringstream out;
  for (const std::string& f : findings) out << "\n  " << f;
  return out.str();
}

// A case's expectation: the finding it names is among the findings; no finding when it names none.
void ExpectFinding(const Findings& findings, const char* finding) {
  if (*finding) {
    EXPECT_THAT(Joined(findings), HasSubstr(finding));
  } else {
    EXPECT_TRUE(findings.empty()) << Joined(findings);
  }
}

std::vector<std::string> Names(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& p : paths) names.push_back(p.filename().string());
  return names;
}

// Test names from the cases' descriptions: "a missing picture" -> "AMissingPicture".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

fs::path Local(const TempFolder& folder) { return platform::ToUtf8(folder.Path()); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's control classes that the shipped skins name, registered as the start-up does.
void RegisterProgramControls() {
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  factory->RegistControl(L"CDeviceKeyButtonUI", &CreateDeviceKeyButtonUI);
  factory->RegistControl(L"CSelectPanelUI", &CreateSelectPanelUI);
  factory->RegistControl(L"CLightControlUI", &CreateLightControlUI);
  factory->RegistControl(L"CKeySetControlUI", &CreateKeySetControlUI);
  factory->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
  factory->RegistControl(L"OstrelKeyboardDevice", &CreateOstrelKeyboardDevice);
  factory->RegistControl(L"CShootControlUI", &CreateShootControlUI);
  // The mouse page has no factory of its own: the main window's builder makes it by its name.
  factory->RegistControl(L"OstrelMouseDevice", []() -> DuiLib::CControlUI* { return new COstrelMouseDevice; });
  RegisterOwnWidgets();
  RegisterProfileBar();
  RegisterListRowElements();
  factory->RegistControl(L"OstrelMousePadDevice", &CreateOstrelMousePadDevice);
  factory->RegistControl(L"CMagicControlUI", &CreateMagicControlUI);
  factory->RegistControl(L"OstrelHS6533Device", &CreateOstrelHS6533Device);
  factory->RegistControl(L"CDeviceOptionUI", &CreateDeviceOptionUI);
  factory->RegistControl(L"CMpDevicePowerUI", &CreateMpDevicePowerUI);
}

}  // namespace

// Shipped files ------------------------------------------------------------------------------

TEST(ShippedResources, SkinsBuildWithoutTraceAndNameOnlyPicturesOfTheirFolder) {
  RegisterProgramControls();
  const auto folders = pellix::lint::SkinFolders(kResources);
  ASSERT_THAT(Names(folders), ::testing::Contains("skin"));
  // The device tabs' icons are named by code, not by a layout.
  const std::vector<std::wstring> codePictures = DeviceTabPictures();
  EXPECT_THAT(codePictures, ::testing::IsSupersetOf({L"common/device_ico/kb_device_normal.png",
                                                     L"common/device_ico/hd_device_synchro_selected.png",
                                                     L"common/device_ico/unknow_device_selected.png"}));
  for (const fs::path& folder : folders) {
    DuiEnvironment env;
    const auto report = pellix::lint::LintSkinFolder(folder, codePictures);
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("main.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("keyboarddevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("mousedevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("mousepaddevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("hs6533device.xml")) << folder;
    EXPECT_TRUE(report.findings.empty()) << folder << Joined(report.findings);
  }
}

TEST(ShippedResources, LanguageFilesAreWellFormedAndResolveEveryKeyOfTheSkins) {
  RegisterProgramControls();
  const auto languages = pellix::lint::LanguageFiles(kResources);
  ASSERT_THAT(Names(languages), ::testing::Contains("lan_en.xml"));
  const auto english = pellix::lint::LintLanguageFile(kResources / "lan_en.xml");
  EXPECT_FALSE(english.keys.empty());

  std::map<std::wstring, std::string> skinKeys;
  for (const fs::path& folder : pellix::lint::SkinFolders(kResources)) {
    DuiEnvironment env;
    const auto report = pellix::lint::LintSkinFolder(folder);
    skinKeys.insert(report.textKeys.begin(), report.textKeys.end());
  }
  // The main skin shows texts from the language file, so an empty set means the walk is broken.
  EXPECT_TRUE(skinKeys.count(L"no_device_title"));
  EXPECT_TRUE(skinKeys.count(L"keyboard_link_error"));
  // The light lists name their modes by language keys too.
  const auto defaults = pellix::lint::LintDefaultDataFolder(kResources / "DefaultData");
  EXPECT_TRUE(defaults.textKeys.count(L"keyboard_light_static"));
  EXPECT_TRUE(defaults.textKeys.count(L"mousepad_light_running"));
  EXPECT_TRUE(defaults.textKeys.count(L"headset_light_running"));
  skinKeys.insert(defaults.textKeys.begin(), defaults.textKeys.end());

  for (const fs::path& file : languages) {
    SCOPED_TRACE(file.filename().string());
    const auto report = pellix::lint::LintLanguageFile(file);
    EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
    // Every language translates what English has: code shows keys no skin names.
    for (const std::wstring& key : english.keys) {
      EXPECT_NE(std::find(report.keys.begin(), report.keys.end(), key), report.keys.end())
          << platform::ToUtf8(key) << " missing";
    }
    DuiEnvironment env;
    const Findings unresolved = pellix::lint::UnresolvedKeys(skinKeys, file);
    EXPECT_TRUE(unresolved.empty()) << Joined(unresolved);
  }
}

TEST(ShippedResources, DefaultDataFilesFollowTheirFormats) {
  const auto report = pellix::lint::LintDefaultDataFolder(kResources / "DefaultData");
  EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
}

TEST(Lint, DamagedDefaultDataIsReported) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    const char* finding;
  };
  const Case cases[] = {
      {"sound lists", "default_light.json",
       R"({"DefaultLightName": [[{"LightName": "a", "visible": true, "value": 3}]], "AreaLightName": [[{"LightName": "b"}]]})",
       ""},
      {"not JSON", "keyboard.Json", "{\"Device\": [", "keyboard.Json: does not parse"},
      {"an array root", "x.json", "[]", "x.json: the root is not an object"},
      {"sections not in an array", "mouse.Json", R"({"Device": {"LightInfo": {}}})", "is not an array of sections"},
      {"a section that is no object", "mouse.Json", R"({"Device": [3]})", "\"Device\"[0] is not an object"},
      {"a mode without a name", "default_light.json", R"({"DefaultLightName": [[{"visible": true, "value": 1}]], "AreaLightName": []})",
       "DefaultLightName[0][0] has no \"LightName\" text"},
      {"a value that is text", "default_light.json",
       R"({"DefaultLightName": [[{"LightName": "a", "visible": true, "value": "1"}]], "AreaLightName": []})",
       "\"value\" is not an integer"},
      {"visible as a number", "default_light.json",
       R"({"DefaultLightName": [[{"LightName": "a", "visible": 1, "value": 1}]], "AreaLightName": []})",
       "\"visible\" is not true or false"},
      {"no area list", "default_light.json", R"({"DefaultLightName": []})", "AreaLightName is not an array"},
      {"screen frames without the default picture", "ScreenFrame.json", R"({"Frame": []})",
       "ScreenFrame.json: no midefault.bmp beside it"},
      {"a screen frame without its bitmap", "ScreenFrame.json", R"({"Frame": [{"PenColor": {}}]})",
       "\"Frame\"[0] has no \"SaveFameDir\" text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write(platform::FromUtf8(c.file), c.text);
    ExpectFinding(pellix::lint::LintDefaultDataFolder(Local(folder)).findings, c.finding);
  }
}

TEST(ShippedResources, UdevRuleGivesTheSeatTheBrandsHidrawNodes) {
  const auto rules = pellix::lint::UdevRuleFiles(kResources);
  ASSERT_THAT(Names(rules), ::testing::Contains("70-pellix.rules"));
  for (const fs::path& file : rules) {
    const Findings findings = pellix::lint::LintUdevRules(file, kVendor);
    EXPECT_TRUE(findings.empty()) << Joined(findings);
  }
}

TEST(ShippedResources, FontFoldersHoldOnlyFonts) {
  // The source folder, and the program folder's copy, where the build adds the stand-in fonts.
  for (const fs::path& folder : {kResources / "Font", fs::path(platform::ToUtf8(platform::ProgramFolder())) / "Font"}) {
    const Findings findings = pellix::lint::LintFontFolder(folder);
    EXPECT_TRUE(findings.empty()) << folder << Joined(findings);
  }
}

TEST(ShippedResources, DefaultGunFilesAreWrittenByTheProgramsWriterInTheGunLayout) {
  const Findings findings = pellix::lint::LintGunFiles(kResources / "DefaultData");
  EXPECT_TRUE(findings.empty()) << Joined(findings);
}

// Damaged copies -----------------------------------------------------------------------------

struct SkinCase {
  const char* what;
  const char* res;     // res.xml
  const char* layout;  // main.xml
  const char* finding;
};

const SkinCase kSkinCases[] = {
    {"a layout the list names is missing", R"(<Res><Xml name="XML_MAIN" path="gone.xml"/></Res>)",
     R"(<Window><Control name="a"/></Window>)", "'XML_MAIN' names gone.xml, which is not a file of the skin folder"},
    {"a list entry of an unknown kind", R"(<Res><Font name="f" path="main.xml"/></Res>)",
     R"(<Window><Control name="a"/></Window>)", "<Font> is neither <Xml> nor <Image>"},
    {"the list names a file outside the folder", R"(<Res><Image name="up" path="../outside.png"/></Res>)",
     R"(<Window><Control name="a"/></Window>)", "'up' names ../outside.png, which is not a file of the skin folder"},
    {"a layout that does not parse", "<Res/>", R"(<Window><Control name="a"></Window>)", "main.xml: not built"},
    {"a control name twice in one file", "<Res/>",
     R"(<Window><VerticalLayout name="root"><Button name="ok"/><HorizontalLayout><Label name="ok"/></HorizontalLayout></VerticalLayout></Window>)",
     "control name 'ok' used more than once"},
    {"an element the layer does not know", "<Res/>", R"(<Window><VerticalLayout><Knob name="k"/></VerticalLayout></Window>)",
     "unknown control class 'Knob'"},
    {"a missing picture", "<Res/>", R"(<Window><Button name="b" normalimage="common/none.png"/></Window>)",
     "<Button> 'b': picture 'common/none.png' is missing or not a picture"},
    {"a picture named in a style", "<Res/>",
     R"(<Window><Style name="s" value="hotimage=&quot;file='common/none.png' dest='0,0,4,4'&quot;"/><Button style="s"/></Window>)",
     "<Style> 's': picture 'common/none.png' is missing"},
    {"a res name the list does not hold", "<Res/>", R"(<Window><Control bkimage="res='nologo'"/></Window>)",
     "picture 'nologo' is missing"},
    {"a picture outside the skin folder", "<Res/>", R"(<Window><Control bkimage="../outside.png"/></Window>)",
     "picture '../outside.png' lies outside the skin folder"},
    {"a file that is no picture", "<Res/>", R"(<Window><Control bkimage="main.xml"/></Window>)",
     "picture 'main.xml' is missing or not a picture"},
};

class DamagedSkin : public ::testing::TestWithParam<SkinCase> {};

TEST_P(DamagedSkin, IsReported) {
  const SkinCase& c = GetParam();
  SCOPED_TRACE(c.what);
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", c.res);
  temp.Write(L"skin/main.xml", c.layout);
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  temp.Write(L"outside.png", ReadFile(kResources / "skin/common/logo.png"));
  ExpectFinding(pellix::lint::LintSkinFolder(Local(temp) / "skin").findings, c.finding);
}

INSTANTIATE_TEST_SUITE_P(Lint, DamagedSkin, ::testing::ValuesIn(kSkinCases), CaseName<SkinCase>);

TEST(Lint, PicturesNamedByCodeAreCheckedLikeThoseOfLayouts) {
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", "<Res/>");
  temp.Write(L"skin/main.xml", R"(<Window><Control name="a"/></Window>)");
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  temp.Write(L"outside.png", ReadFile(kResources / "skin/common/logo.png"));
  const auto report = pellix::lint::LintSkinFolder(
      Local(temp) / "skin", {L"common/logo.png", L"common/device_ico/kb_device_normal.png", L"../outside.png"});
  EXPECT_THAT(report.findings,
              ::testing::UnorderedElementsAre(
                  "(program): picture 'common/device_ico/kb_device_normal.png' is missing or not a picture",
                  "(program): picture '../outside.png' lies outside the skin folder"));
}

TEST(Lint, SoundSkinWithListedPicturesAndIncludesHasNoFinding) {
  // The healthy counterpart of the damaged cases: the same forms, written right.
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", R"(<Res><Xml name="XML_MAIN" path="main.xml"/><Image name="logo" path="common/logo.png"/></Res>)");
  temp.Write(L"skin/main.xml", R"(<Window size="200,100">
    <Style name="s" value="hotimage=&quot;file='common/logo.png' dest='0,0,4,4'&quot;"/>
    <VerticalLayout name="root"><Button name="b" style="s" normalimage="res='logo'" text="k_button" tooltip="k_tip"/>
      <Include source="part.xml"/><Label name="title" text="Literal name" resourcetext="false"/>
      <Edit name="e" text="typed text" tipvalue="k_tip"/></VerticalLayout></Window>)");
  temp.Write(L"skin/part.xml", R"(<HorizontalLayout name="part"><Label name="p" text="k_part"/></HorizontalLayout>)");
  temp.Write(L"skin/menu/menu.xml",
             R"(<Window><Menu name="m"><MenuElement name="item" text="k_part" height="20"/></Menu></Window>)");
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  temp.Write(L"lan_xx.xml", R"(<Language><Text id="k_button" value="B"/><Text id="k_tip" value="T"/><Text id="k_part" value="P"/></Language>)");
  const auto report = pellix::lint::LintSkinFolder(Local(temp) / "skin");
  EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
  EXPECT_EQ(report.layouts.size(), 3u);
  std::vector<std::wstring> keys;
  for (const auto& [key, where] : report.textKeys) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre(L"k_button", L"k_part", L"k_tip"));  // not the literal, not the typed text
  EXPECT_TRUE(pellix::lint::UnresolvedKeys(report.textKeys, Local(temp) / "lan_xx.xml").empty());
  temp.Write(L"lan_yy.xml", R"(<Language><Text id="k_button" value="B"/></Language>)");
  EXPECT_THAT(Joined(pellix::lint::UnresolvedKeys(report.textKeys, Local(temp) / "lan_yy.xml")),
              HasSubstr("main.xml: b: key 'k_tip' is not in lan_yy.xml"));
}

struct TextCase {
  const char* what;
  const char* file;
  const char* finding;  // empty: none
};

const TextCase kLanguageCases[] = {
    {"sound, with an id by name", R"(<Language><Text id="a" value="A"/><Text name="b c!" value=""/></Language>)", ""},
    {"an id twice", R"(<Language><Text id="a" value="A"/><Text id="a" value="B"/></Language>)", "'a' is given twice"},
    {"an id once as name, once as id", R"(<Language><Text name="a" value="A"/><Text id="a" value="B"/></Language>)",
     "'a' is given twice"},
    {"no value", R"(<Language><Text id="a"/></Language>)", "'a' has no value"},
    {"no id", R"(<Language><Text value="A"/></Language>)", "a text without an id"},
    {"another element", R"(<Language><Txt id="a" value="A"/></Language>)", "<Txt> is not a <Text>"},
    {"another root", R"(<Lang><Text id="a" value="A"/></Lang>)", "not <Language>"},
    {"broken XML", R"(<Language><Text id="a" value="A"></Language>)", "does not parse"},
};

class LanguageFileLint : public ::testing::TestWithParam<TextCase> {};

TEST_P(LanguageFileLint, ReportsItsFault) {
  const TextCase& c = GetParam();
  SCOPED_TRACE(c.what);
  TempFolder temp;
  const auto report = pellix::lint::LintLanguageFile(platform::ToUtf8(temp.Write(L"lan_xx.xml", c.file)));
  ExpectFinding(report.findings, c.finding);
  if (!*c.finding) {
    EXPECT_THAT(report.keys, ::testing::ElementsAre(L"a", L"b c!"));
  }
}

INSTANTIATE_TEST_SUITE_P(Lint, LanguageFileLint, ::testing::ValuesIn(kLanguageCases), CaseName<TextCase>);

struct RulesCase {
  const char* what;
  const wchar_t* name;
  const char* rules;
  const char* finding;  // empty: none
};

const RulesCase kRulesCases[] = {
    {"sound, continued over two lines", L"70-x.rules",
     "# comment\nSUBSYSTEM==\"hidraw\", \\\n  ATTRS{idVendor}==\"7a3c\", TAG+=\"uaccess\"\n", ""},
    {"sound, by mode", L"60-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7a3c\", MODE=\"0660\"\n", ""},
    {"upper-case vendor", L"70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7A3C\", TAG+=\"uaccess\"\n",
     "is upper case"},
    {"another vendor", L"70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1234\", TAG+=\"uaccess\"\n",
     "no rule gives access to the hidraw nodes of vendor 7a3c"},
    {"usb nodes, not hidraw", L"70-x.rules", "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"7a3c\", TAG+=\"uaccess\"\n",
     "no rule gives access"},
    {"no access given", L"70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7a3c\"\n", "no rule gives access"},
    {"an unquoted value", L"70-x.rules", "SUBSYSTEM==hidraw, ATTRS{idVendor}==\"7a3c\", TAG+=\"uaccess\"\n",
     "x.rules:1: malformed rule"},
    {"uaccess too late", L"80-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7a3c\", TAG+=\"uaccess\"\n",
     "sorts after 73-seat-late.rules"},
    {"no order number", L"pellix.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"7a3c\", TAG+=\"uaccess\"\n",
     "two-digit order"},
};

class UdevRulesLint : public ::testing::TestWithParam<RulesCase> {};

TEST_P(UdevRulesLint, ReportsItsFault) {
  const RulesCase& c = GetParam();
  SCOPED_TRACE(c.what);
  TempFolder temp;
  ExpectFinding(pellix::lint::LintUdevRules(platform::ToUtf8(temp.Write(c.name, c.rules)), kVendor), c.finding);
}

INSTANTIATE_TEST_SUITE_P(Lint, UdevRulesLint, ::testing::ValuesIn(kRulesCases), CaseName<RulesCase>);

TEST(Lint, FontFolderRefusesFilesThatAreNoFonts) {
  TempFolder temp;
  temp.Write(L"README.txt", "notes");
  temp.Write(L"Good.ttf", std::string("\0\1\0\0rest", 8));
  temp.Write(L"Good.otf", "OTTOrest");
  EXPECT_TRUE(pellix::lint::LintFontFolder(Local(temp)).empty());
  temp.Write(L"Renamed.ttf", "<html>");
  temp.Write(L"Picture.png", "png");
  const std::string findings = Joined(pellix::lint::LintFontFolder(Local(temp)));
  EXPECT_THAT(findings, HasSubstr("Renamed.ttf: has no TrueType or OpenType header"));
  EXPECT_THAT(findings, HasSubstr("Picture.png: not a font file"));
}

// A default gun file damaged in one way is reported; the other three files stay sound.
struct GunCase {
  const char* what;
  std::function<void(Json::Value& events, std::string& bytes)> damage;  // bytes: the file's text
  const char* finding;
};

const GunCase kGunCases[] = {
    {"sound", [](Json::Value&, std::string&) {}, ""},
    {"one event too few", [](Json::Value& e, std::string&) { e.resize(179); }, "is not an array of 180 items"},
    {"a distance as text", [](Json::Value& e, std::string&) { e[3]["Button"] = "4"; }, "event 3: not an item of"},
    {"a vertical move where the horizontal belongs", [](Json::Value& e, std::string&) { e[8]["Type"] = 5; },
     "event 8: type 5, not 4"},
    {"a zero move turned the other way", [](Json::Value& e, std::string&) { e[17]["Action"] = "down"; },
     "event 17: action \"down\""},
    {"a distance past one byte", [](Json::Value& e, std::string&) { e[9]["Button"] = 300; },
     "event 9: button or distance 300"},
    {"a click without its delay", [](Json::Value& e, std::string&) { e[0]["Delay"] = 0; }, "event 0: delay 0"},
    {"LF line ends", [](Json::Value&, std::string& b) { b.erase(std::remove(b.begin(), b.end(), '\r'), b.end()); },
     "not in the form WriteJsonFile writes"},
    {"no JSON", [](Json::Value&, std::string& b) { b.resize(b.size() / 2); }, "ShootData_2.Shoot: not JSON"},
    {"missing", [](Json::Value&, std::string& b) { b = "<missing>"; }, "ShootData_2.Shoot: missing"},
};

class DamagedGunFile : public ::testing::TestWithParam<GunCase> {};

TEST_P(DamagedGunFile, IsReported) {
  const GunCase& c = GetParam();
  TempFolder temp;
  for (int gun = 0; gun < 4; ++gun) {
    const std::string name = "ShootData_" + std::to_string(gun) + ".Shoot";
    std::string bytes = ReadFile(kResources / "DefaultData" / name);
    if (gun == 2) {
      Json::Value document = ReadJsonFile(platform::FromUtf8((kResources / "DefaultData" / name).string()));
      c.damage(document["Events"], bytes);
      if (bytes == ReadFile(kResources / "DefaultData" / name)) bytes = JsonFileText(document);
      if (bytes == "<missing>") continue;
    }
    temp.Write(platform::FromUtf8("DefaultData/" + name), bytes);
  }
  const Findings findings = pellix::lint::LintGunFiles(Local(temp) / "DefaultData");
  ExpectFinding(findings, c.finding);
  for (const std::string& f : findings) EXPECT_THAT(f, HasSubstr("ShootData_2.Shoot")) << "only the damaged file";
}
INSTANTIATE_TEST_SUITE_P(Lint, DamagedGunFile, ::testing::ValuesIn(kGunCases), CaseName<GunCase>);
