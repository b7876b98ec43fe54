// The lint of the shipped run-time files: the files of resources/ pass it, and each kind of fault
// it exists for is reported when a damaged copy is linted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/routed_controls.h"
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

// Set by the build as a compile-time definition. The tests read the shipped files here and copy
// single files out of it into temporary folders; a damaged file is written to its temporary folder
// and not below this path.
const fs::path kResources = PELLIX_RESOURCES_DIR;
// The rule cases further down spell this id out in their text, so a change here has to be made
// there and in the shipped rules file as well.
const char kVendor[] = "7a3c";  // the brand's USB vendor id, as sysfs writes it

// Puts a line break and two spaces before each finding, so an empty list gives an empty string.
// The result serves both as the failure message and as the one text in which ExpectFinding
// searches, which lets a case quote just a telling part of a finding.
std::string Joined(const Findings& findings) {
  std::ostringstream out;
  for (const std::string& f : findings) out << "\n  " << f;
  return out.str();
}

// A case's expectation: the finding it names is among the findings; no finding when it names none.
void ExpectFinding(const Findings& findings, const char* finding) {
  // The first character decides: "" asks for no finding at all, any other text for at least one
  // finding that contains it. Further findings beside the named one are accepted, since one fault
  // may be reported in more than one way. The pointer must not be null.
  if (*finding) {
    EXPECT_THAT(Joined(findings), HasSubstr(finding));
  } else {
    EXPECT_TRUE(findings.empty()) << Joined(findings);
  }
}

// Keeps the last part of each path: "XML/DeviceXml/mousedevice.xml" becomes "mousedevice.xml". The
// Contains checks therefore do not depend on the subfolder a file lies in.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& p : paths) names.push_back(p.filename().string());
  return names;
}

// Test names from the cases' descriptions: "a missing picture" -> "AMissingPicture".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts letters, digits and underscores in a parameterised test's name and wants
  // each name once per suite. Spaces and punctuation are dropped here and the next letter is
  // raised, so "sound, by mode" gives "SoundByMode". Two descriptions of one table that differ
  // only in punctuation would clash.
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    // The cast matters: isalnum and toupper are undefined for negative values, which a plain char
    // can hold.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

// TempFolder gives its path in the platform layer's text form, while the lint takes
// std::filesystem paths; the way between them goes through UTF-8.
fs::path Local(const TempFolder& folder) { return platform::ToUtf8(folder.Path()); }

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the bytes as they are, which the copied pictures and the line ends of the
  // gun files depend on. A file that cannot be opened gives an empty string and no error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's control classes that the shipped skins name, registered as the start-up does.
void RegisterProgramControls() {
  // The factory belongs to the process and not to a DuiEnvironment. That is why the tests register
  // once at their start and may then build skins in several environments one after the other.
  // Without this call the page layouts would be reported for unknown control classes.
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

// Names the code serves that no shipped layout holds, on purpose, each with its reason.
const std::map<std::wstring, const char*> kLeftOut = {
    {L"device_key_light", "the keyboard's drag selection ends in a handler that does nothing; the keyboard's "
                          "picture is its own container \"keyboard_device_key_light_0\""},
    {L"R_light_slider", "no page lays it out (the lighting page takes its colour from the palette, the presets "
                        "and the \"deng_edit_\" edits); its handler only writes the value into \"R_light_label\" "
                        "and nothing reads either: shown, the slider would change nothing"},
    {L"G_light_slider", "as \"R_light_slider\""},
    {L"B_light_slider", "as \"R_light_slider\""},
    {L"R_light_label", "goes with \"R_light_slider\""},
    {L"G_light_label", "goes with \"G_light_slider\""},
    {L"B_light_label", "goes with \"B_light_slider\""},
    {L"morvel_DPI_slider_", "another mouse's DPI sliders, not among the mouse page's controls: the handlers only "
                            "keep slider and edit in step and nothing stores them; the shipped mouse sets its "
                            "stages with \"DPI_slider_\" and \"DPI_edit_\""},
    {L"morvel_DPI_edit_", "goes with \"morvel_DPI_slider_\""},
    {L"macro_action", "the macro page makes its action rows itself"},
    {L"macro_delay", "the macro page makes the delay edit of an action row itself"},
    {L"macro_tab_macroaction_edit", "the macro page's edit of the current row's action: each action row shows its "
                                    "action, and nothing reads the edit; shown, it would change nothing"},
    {L"macro_tab_macrodelay_edit", "the macro page's edit of the current row's delay: each action row holds the "
                                   "edit of its own delay, and nothing reads this one; shown, it would change nothing"},
    {L"frame_option_", "the keyboard's screen page makes one option per frame itself"},
    {L"sep_btn", "the progress window has no buttons: closing it would not stop the upload"},
};

bool IsLeftOut(const std::wstring& name) {
  // Compares whole names without regard to case, so the map is walked: its own lookup is
  // case-sensitive and would miss "r_light_slider" for "R_light_slider". A numbered name is
  // matched by its prefix as the table gives it, such as "frame_option_", and not by
  // "frame_option_3".
  return std::any_of(kLeftOut.begin(), kLeftOut.end(),
                     [&](const auto& entry) { return DuiLib::CDuiString(entry.first.c_str()).CompareNoCase(name.c_str()) == 0; });
}

// Identifiers of the code that are neither control names nor language keys, with their reason.
// An entry ending in "*" stands for every identifier that begins with what comes before it.
const std::map<std::wstring, const char*> kOtherIdentifiers = {
    {L"WM_HOOK_*", "registered window messages of the input hooks"},
    {L"UWM_*", "registered window messages"},
    {L"Game_*", "window messages of the game integration"},
    {L"EQ_Slider*", "properties of the headset's audio library"},
    {L"Enable_*", "properties of the headset's audio library"},
    {L"RFX_*", "properties of the headset's audio library"},
    {L"MagicVoice_Selection", "a property of the headset's audio library"},
    {L"Shell_TrayWnd", "the desktop's task bar window class"},
    {L"USERDEF_DPI", "a value of the program's registry file"},
    {L"ZT40A09_1", "a model code of the update list"},
    {L"audio_capture_restart", "the audio capture's own message"},
    {L"audio_cpature_message_class", "the audio capture's window class"},
    {L"click_*", "notification types"},
    {L"hard_mp", "a device tab's icon key (its tool tip key is checked whole)"},
    {L"soft_mp", "a device tab's icon key (its tool tip key is checked whole)"},
    {L"kcm_*", "the desktop's own settings programs"},
    {L"morvel_light", "the name of the devices' light configuration file"},
    {L"tab_header_device", "the option group of the device tabs"},
    {L"XML_*", "layouts of the skin's resource list"},
    {L"macro_label_*", "styles of the main layout that the macro page's rows take"},
    {L"ShootData_", "the gun files' names"},
    {L"vid_", "a part of a device path"},
    {L"pid_", "a part of a device path"},
};

bool IsOtherIdentifier(const std::wstring& text) {
  for (const auto& [entry, reason] : kOtherIdentifiers) {
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test. For "WM_HOOK_*" the star is cut off and "WM_HOOK_" has to open the text; "vid_" has no
    // star and matches that exact text alone. Case counts here, unlike in IsLeftOut. An entry must
    // not be empty, because its last character is read.
    if (entry.back() == L'*' ? text.rfind(entry.substr(0, entry.size() - 1), 0) == 0 : text == entry) return true;
  }
  return false;
}

// The layouts of the main window's places, relative to the skin folder.
std::vector<std::string> LayoutsOf(unsigned where) {
  // One bit per place of the main window. The paths are written as the built controls carry them,
  // relative to the skin folder and with '/', because the lint compares them as text; a layout
  // that is moved needs its new path here.
  static const std::pair<unsigned, const char*> kLayouts[] = {
      {routed::kMainWindow, "main.xml"},
      {routed::kDeviceTab, "XML/CustomControlXML/DeviceOption.xml"},
      {routed::kKeyboardPage, "XML/DeviceXml/keyboarddevice.xml"},
      {routed::kMousePage, "XML/DeviceXml/mousedevice.xml"},
      {routed::kPadPage, "XML/DeviceXml/mousepaddevice.xml"},
      {routed::kHeadsetPage, "XML/DeviceXml/hs6533device.xml"},
      {routed::kTrayMenu, "menu.xml"},
      {routed::kMacroActionMenu, "XML/Menus/macro_action_menu.xml"},
  };
  std::vector<std::string> layouts;
  // A name served in two places gets both layouts, and the lint then wants it in each of them.
  // With no bit set the list stays empty, which the lint reads as "any layout of the skin".
  for (const auto& [bit, layout] : kLayouts)
    if (where & bit) layouts.push_back(layout);
  return layouts;
}

// The main window's names as the lint takes them, those left out on purpose apart.
std::vector<pellix::lint::RoutedName> MainWindowNames(std::vector<std::wstring>* leftOut = nullptr) {
  // Turns the program's own table of controls into the lint's form, so that the names checked are
  // the ones the program uses and not a second list kept by hand.
  std::vector<pellix::lint::RoutedName> names;
  for (const routed::Control& c : routed::kMainWindowControls) {
    // A name left out on purpose would be reported as held by no layout. It is handed to the
    // caller instead, if the caller asks for it, so that its absence from the skin can be checked
    // too.
    if (IsLeftOut(c.name)) {
      if (leftOut) leftOut->push_back(c.name);
      continue;
    }
    // A null notification marks a name that is only looked up. It becomes an empty string first,
    // since building a std::wstring from a null pointer is undefined.
    names.push_back({c.notification ? c.notification : L"", c.name, c.first, c.last, LayoutsOf(c.where)});
  }
  return names;
}

// Callers register the program's controls first. The environment lives just for the build; the
// report consists of strings, sets and paths of its own, so it can be used after the environment
// is gone.
pellix::lint::SkinReport ShippedSkin() {
  DuiEnvironment env;
  return pellix::lint::LintSkinFolder(kResources / "skin");
}

// Shipped files ------------------------------------------------------------------------------

TEST(ShippedResources, SkinsBuildWithoutTraceAndNameOnlyPicturesOfTheirFolder) {
  // Has to come before the first build, as the page layouts name the program's own classes.
  RegisterProgramControls();
  const auto folders = pellix::lint::SkinFolders(kResources);
  // Stops the test here if the folder search finds nothing; the loop below would otherwise run
  // zero times and pass.
  ASSERT_THAT(Names(folders), ::testing::Contains("skin"));
  // The device tabs' icons are named by code, not by a layout.
  std::vector<std::wstring> codePictures = DeviceTabPictures();
  // The power status pictures are chosen by code as well, so they join the tab icons in the one
  // list that LintSkinFolder checks.
  for (const std::wstring& picture : PowerStatusPictures()) codePictures.push_back(picture);
  // Samples from both lists. If one of the two functions returned an empty or shortened list, the
  // lint would have less to check and still report nothing.
  EXPECT_THAT(codePictures, ::testing::IsSupersetOf({L"common/device_ico/kb_device_normal.png",
                                                     L"common/device_ico/hd_device_synchro_selected.png",
                                                     L"common/device_ico/unknow_device_selected.png",
                                                     L"power/powering.png", L"power/Phone_type_other.png"}));
  for (const fs::path& folder : folders) {
    // A new environment for each skin, because building a skin replaces the process-wide resource
    // list and resource path.
    DuiEnvironment env;
    const auto report = pellix::lint::LintSkinFolder(folder, codePictures);
    // A walk that missed the layouts would have no finding either. Each skin folder must therefore
    // show its main window and the four device pages among the layouts built.
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("main.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("keyboarddevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("mousedevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("mousepaddevice.xml")) << folder;
    EXPECT_THAT(Names(report.layouts), ::testing::Contains("hs6533device.xml")) << folder;
    EXPECT_TRUE(report.findings.empty()) << folder << Joined(report.findings);
  }
}

// Gathers the keys in use from the skins and the light lists, then holds them against each
// language file in two ways: by the list of keys the English file has, and by asking the UI layer
// to resolve each key with that file loaded.
TEST(ShippedResources, LanguageFilesAreWellFormedAndResolveEveryKeyOfTheSkins) {
  RegisterProgramControls();
  const auto languages = pellix::lint::LanguageFiles(kResources);
  ASSERT_THAT(Names(languages), ::testing::Contains("lan_en.xml"));
  const auto english = pellix::lint::LintLanguageFile(kResources / "lan_en.xml");
  // English is the measure for the other languages below, so an empty key list would make that
  // comparison pass without comparing anything.
  EXPECT_FALSE(english.keys.empty());

  std::map<std::wstring, std::string> skinKeys;
  for (const fs::path& folder : pellix::lint::SkinFolders(kResources)) {
    DuiEnvironment env;
    const auto report = pellix::lint::LintSkinFolder(folder);
    // insert leaves a key that is already there, so a key shown by two skins keeps the place where
    // it was found first.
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

  // The English file goes through the same loop, so its own form and its answers to the skins'
  // keys are checked like those of the others.
  for (const fs::path& file : languages) {
    SCOPED_TRACE(file.filename().string());
    const auto report = pellix::lint::LintLanguageFile(file);
    EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
    // Every language translates what English has: code shows keys no skin names.
    for (const std::wstring& key : english.keys) {
      // Works in one direction: a key that English has and this file lacks is an error, while an
      // extra key in this file is not looked at. EXPECT instead of ASSERT lists all the missing
      // keys in one run.
      EXPECT_NE(std::find(report.keys.begin(), report.keys.end(), key), report.keys.end())
          << platform::ToUtf8(key) << " missing";
    }
    // UnresolvedKeys replaces the layer's language texts, so each file starts from a new
    // environment and no text of the file before can answer for it.
    DuiEnvironment env;
    const Findings unresolved = pellix::lint::UnresolvedKeys(skinKeys, file);
    EXPECT_TRUE(unresolved.empty()) << Joined(unresolved);
  }
}

// Checks the table of routed names against the skin from both sides: each name of the table must
// be held by an element that sends its notification, and each skin name found in the handlers'
// sources must stand in the table.
TEST(ShippedResources, EveryNameTheMainWindowServesIsInItsLayoutAsAnElementThatSendsItsNotification) {
  RegisterProgramControls();
  const pellix::lint::SkinReport skin = ShippedSkin();
  std::vector<std::wstring> leftOut;
  const std::vector<pellix::lint::RoutedName> names = MainWindowNames(&leftOut);
  // A floor and not an exact count, so that names can come and go while a table that is suddenly
  // almost empty is noticed.
  EXPECT_GT(names.size(), 200u);
  const Findings findings = pellix::lint::LintRoutedNames(skin, names);
  EXPECT_TRUE(findings.empty()) << Joined(findings);
  // The list of names left out stays true: none of them is in the skin after all.
  for (const std::wstring& name : leftOut)
    EXPECT_FALSE(pellix::lint::SkinNames(skin, name)) << platform::ToUtf8(name) << " is in the skin: take it off the list";

  // Every name of the skin that the handlers name is in the table, so that its notification is
  // checked above: a route added to the handlers and not to the table is found here.
  const auto literals = pellix::lint::IdentifierLiterals(PELLIX_SOURCE_DIR, {"app"});
  int routes = 0;
  for (const pellix::lint::SourceLiteral& l : literals) {
    if (l.where.rfind("app/main_wnd_handlers.cpp", 0) != 0 && l.where.rfind("app/main_wnd_dispatch.cpp", 0) != 0) continue;
    // Literals that no control of the skin bears may be language keys or message names; the next
    // test deals with those.
    if (!pellix::lint::SkinNames(skin, l.text)) continue;
    ++routes;
    // For numbered controls the code's literal is the prefix, such as "DPI_slider_", and it must
    // equal the table's name as a whole. The comparison ignores case, as the handlers do.
    const bool listed = std::any_of(std::begin(routed::kMainWindowControls), std::end(routed::kMainWindowControls),
                                    [&](const routed::Control& c) {
                                      return DuiLib::CDuiString(c.name).CompareNoCase(l.text.c_str()) == 0;
                                    });
    EXPECT_TRUE(listed) << l.where << ": '" << platform::ToUtf8(l.text) << "' is not in app/routed_controls.h";
  }
  // Guards the file filter above: if the handler files were renamed, no literal would pass it and
  // the loop would check nothing.
  EXPECT_GT(routes, 100);
}

// Sorts each identifier of the sources into one of four groups: a control of the skin, a name left
// out on purpose, a known identifier of another kind, or else a language key. What falls into the
// last group must be in each language file, so a mistyped control name and a missing translation
// both show up here.
TEST(ShippedResources, EveryIdentifierOfTheCodeIsAControlOfTheSkinOrAKeyOfEveryLanguageFile) {
  RegisterProgramControls();
  const pellix::lint::SkinReport skin = ShippedSkin();
  // Keys the code makes from parts or takes from its data files, as whole keys.
  std::vector<std::wstring> keys = DeviceTabToolTipKeys();
  const Json::Value languages = ReadJsonFile(platform::FromUtf8((kResources / "DefaultData" / "Language.config").string()));
  // Each entry of the language list carries a text key of its own. If the file could not be read
  // or had no "Language" list, the loop would add nothing, and the expectation for "English" below
  // would fail.
  for (const Json::Value& language : languages["Language"]) keys.push_back(platform::FromUtf8(language["Language_text"].asString()));
  EXPECT_THAT(keys, ::testing::IsSupersetOf({L"kb_device_name_text", L"English"}));

  const auto literals = pellix::lint::IdentifierLiterals(PELLIX_SOURCE_DIR, {"app", "pages", "devices", "device_core"});
  EXPECT_GT(literals.size(), 300u);
  std::map<std::wstring, std::string> codeKeys;
  // These go in first. emplace keeps an existing entry, so a key that is also written out in the
  // sources stays marked "(program)".
  for (const std::wstring& key : keys) codeKeys.emplace(key, "(program)");
  for (const pellix::lint::SourceLiteral& l : literals) {
    // SkinNames accepts a prefix that a number follows, so a literal such as "color_option_"
    // counts as a control once the skin holds "color_option_0".
    if (pellix::lint::SkinNames(skin, l.text) || IsLeftOut(l.text) || IsOtherIdentifier(l.text)) continue;
    codeKeys.emplace(l.text, l.where);
  }
  // Keys of message boxes and tool tips that the English file once lacked are among them.
  for (const wchar_t* key : {L"message_text_27", L"message_text_29", L"message_text_5_3", L"Phone_type_iphone"})
    EXPECT_TRUE(codeKeys.count(key)) << platform::ToUtf8(key);
  for (const fs::path& file : pellix::lint::LanguageFiles(kResources)) {
    const auto language = pellix::lint::LintLanguageFile(file);
    // A set, because each of the several hundred possible keys is looked up once per language
    // file.
    const std::set<std::wstring> held(language.keys.begin(), language.keys.end());
    for (const auto& [key, where] : codeKeys) {
      EXPECT_TRUE(held.count(key)) << where << ": '" << platform::ToUtf8(key) << "' is neither a control of the skin nor a key of "
                                   << file.filename().string();
    }
  }
}

TEST(ShippedResources, DefaultDataFilesFollowTheirFormats) {
  // Looks at the findings alone; the text keys of the same report are checked against the language
  // files in the language test.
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
  // The indexes in the expected texts count from 0, the device first and its entry second: a
  // single nameless mode of the first device is "DefaultLightName[0][0]". The first case is sound
  // and shows that the damaged ones fail for their damage and not for the form they share. File
  // names ending in ".Json" also show that the extension's case does not matter.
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
    // A new folder for each case, so the lint sees that case's file alone and no finding can stem
    // from an earlier case.
    TempFolder folder;
    folder.Write(platform::FromUtf8(c.file), c.text);
    ExpectFinding(pellix::lint::LintDefaultDataFolder(Local(folder)).findings, c.finding);
  }
}

TEST(ShippedResources, UdevRuleGivesTheSeatTheBrandsHidrawNodes) {
  const auto rules = pellix::lint::UdevRuleFiles(kResources);
  ASSERT_THAT(Names(rules), ::testing::Contains("70-pellix.rules"));
  // The lint is asked about each file on its own, so each rules file shipped must itself give
  // access to the vendor's nodes; a second file with rules for something else would be reported.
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
  // These same files are the starting point of the damaged gun files at the end, so a failure here
  // usually brings failures there.
  const Findings findings = pellix::lint::LintGunFiles(kResources / "DefaultData");
  EXPECT_TRUE(findings.empty()) << Joined(findings);
}

// Damaged copies -----------------------------------------------------------------------------

struct SkinCase {
  // Serves as the trace text and, through CaseName, as the test's name, so it must be different
  // for each case of the table.
  const char* what;
  const char* res;     // res.xml
  const char* layout;  // main.xml
  const char* finding;
};

// Each case is written into the same small skin: res.xml, main.xml, common/logo.png, and a real
// picture outside.png beside the skin folder. "../outside.png" is therefore readable and is
// reported for its place alone, while main.xml named as a picture exists but cannot be read as
// one. "<Res/>" is an empty but valid list, so the fault then lies in the layout.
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

// Uses no program controls: apart from 'Knob', which has to stay unknown, the layouts name classes
// of the UI layer itself.
TEST_P(DamagedSkin, IsReported) {
  const SkinCase& c = GetParam();
  SCOPED_TRACE(c.what);
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", c.res);
  temp.Write(L"skin/main.xml", c.layout);
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  // A sound copy of a shipped picture on purpose: were the file absent or broken, a finding would
  // not prove that pictures outside the folder are refused.
  temp.Write(L"outside.png", ReadFile(kResources / "skin/common/logo.png"));
  ExpectFinding(pellix::lint::LintSkinFolder(Local(temp) / "skin").findings, c.finding);
}

// CaseName replaces the running numbers of the tests, so a failure reads
// "Lint/DamagedSkin.IsReported/AMissingPicture" and can be picked by that name with a filter.
INSTANTIATE_TEST_SUITE_P(Lint, DamagedSkin, ::testing::ValuesIn(kSkinCases), CaseName<SkinCase>);

TEST(Lint, PicturesNamedByCodeAreCheckedLikeThoseOfLayouts) {
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", "<Res/>");
  temp.Write(L"skin/main.xml", R"(<Window><Control name="a"/></Window>)");
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  temp.Write(L"outside.png", ReadFile(kResources / "skin/common/logo.png"));
  // One picture of each kind: present, missing, and readable but outside the folder.
  const auto report = pellix::lint::LintSkinFolder(
      Local(temp) / "skin", {L"common/logo.png", L"common/device_ico/kb_device_normal.png", L"../outside.png"});
  // Asks for exactly these two findings in any order, which also proves that common/logo.png gave
  // none. Such pictures belong to no layout, so "(program)" stands where the layout's name would
  // be.
  EXPECT_THAT(report.findings,
              ::testing::UnorderedElementsAre(
                  "(program): picture 'common/device_ico/kb_device_normal.png' is missing or not a picture",
                  "(program): picture '../outside.png' lies outside the skin folder"));
}

TEST(Lint, SoundSkinWithListedPicturesAndIncludesHasNoFinding) {
  // The healthy counterpart of the damaged cases: the same forms, written right.
  DuiEnvironment env;
  TempFolder temp;
  // Lists the picture under the name "logo", which the button in main.xml then uses as res='logo'.
  temp.Write(L"skin/res.xml", R"(<Res><Xml name="XML_MAIN" path="main.xml"/><Image name="logo" path="common/logo.png"/></Res>)");
  // A style's value is itself a list of attributes, so its inner quotes are written as &quot; and
  // the file name inside takes single quotes. The label and the edit carry texts that are no
  // language keys: one turns the lookup off with resourcetext, the other holds typed text and
  // takes just its tip from the language file.
  temp.Write(L"skin/main.xml", R"(<Window size="200,100">
    <Style name="s" value="hotimage=&quot;file='common/logo.png' dest='0,0,4,4'&quot;"/>
    <VerticalLayout name="root"><Button name="b" style="s" normalimage="res='logo'" text="k_button" tooltip="k_tip"/>
      <Include source="part.xml"/><Label name="title" text="Literal name" resourcetext="false"/>
      <Edit name="e" text="typed text" tipvalue="k_tip"/></VerticalLayout></Window>)");
  // Built twice, once inside main.xml and once as a layout of its own. Its names "part" and "p"
  // are still no duplicates, because the check for double names goes by file.
  temp.Write(L"skin/part.xml", R"(<HorizontalLayout name="part"><Label name="p" text="k_part"/></HorizontalLayout>)");
  temp.Write(L"skin/menu/menu.xml",
             R"(<Window><Menu name="m"><MenuElement name="item" text="k_part" height="20"/></Menu></Window>)");
  temp.Write(L"skin/common/logo.png", ReadFile(kResources / "skin/common/logo.png"));
  temp.Write(L"lan_xx.xml", R"(<Language><Text id="k_button" value="B"/><Text id="k_tip" value="T"/><Text id="k_part" value="P"/></Language>)");
  const auto report = pellix::lint::LintSkinFolder(Local(temp) / "skin");
  EXPECT_TRUE(report.findings.empty()) << Joined(report.findings);
  // main.xml, part.xml and menu/menu.xml; res.xml is the list and does not count as a layout.
  EXPECT_EQ(report.layouts.size(), 3u);
  std::vector<std::wstring> keys;
  for (const auto& [key, where] : report.textKeys) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre(L"k_button", L"k_part", L"k_tip"));  // not the literal, not the typed text
  EXPECT_TRUE(pellix::lint::UnresolvedKeys(report.textKeys, Local(temp) / "lan_xx.xml").empty());
  // Lacks both "k_tip" and "k_part". The button "b" and the edit "e" both use "k_tip", and the
  // finding expected below names the button, the first of the two in the layout.
  temp.Write(L"lan_yy.xml", R"(<Language><Text id="k_button" value="B"/></Language>)");
  EXPECT_THAT(Joined(pellix::lint::UnresolvedKeys(report.textKeys, Local(temp) / "lan_yy.xml")),
              HasSubstr("main.xml: b: key 'k_tip' is not in lan_yy.xml"));
}

TEST(Lint, RoutedNamesAreFoundWhereTheySayAndOnlyOnElementsThatSendTheirNotification) {
  RegisterProgramControls();
  DuiEnvironment env;
  TempFolder temp;
  temp.Write(L"skin/res.xml", "<Res/>");
  // One element for each kind of notification, with their opposites beside them: a control that
  // sends no click, a slider with its moves turned off and a button that is not shown. The two
  // options make a numbered name from 0 to 1.
  temp.Write(L"skin/main.xml", R"(<Window><VerticalLayout name="root">
      <Button name="ok_btn"/><Control name="plain_swatch"/><Option name="pick_0"/><Option name="pick_1"/>
      <Slider name="level_slider"/><Slider name="quiet_slider" sendmove="false"/><Edit name="name_edit"/>
      <Label name="name_label"/><Combo name="mode_combo"/><ColorPalette name="palette"/>
      <SelectPanel name="picture"/><Button name="kept_btn" visible="false"/></VerticalLayout></Window>)");
  temp.Write(L"skin/page.xml", R"(<VerticalLayout name="page"><Button name="page_btn"/></VerticalLayout>)");
  const auto skin = pellix::lint::LintSkinFolder(Local(temp) / "skin");
  // The cases below rest on this skin, so a layout that did not build ends the test here instead
  // of failing them one by one for the wrong reason.
  ASSERT_TRUE(skin.findings.empty()) << Joined(skin.findings);

  struct Case {
    const char* what;
    pellix::lint::RoutedName name;
    const char* finding;  // empty: none
  };
  // Each name gives notification, name, first, last and layouts; -1 twice means a whole name, and
  // empty braces mean any layout. "OK_BTN" finds "ok_btn" because case is ignored. "pick_" from 0
  // to 2 is taken number by number: "pick_0" and "pick_1" are there, so "pick_2" alone is
  // reported.
  const Case cases[] = {
      {"a button's click", {L"click", L"OK_BTN", -1, -1, {"main.xml"}}, ""},
      {"an option's click and selection", {L"selectchanged", L"pick_", 0, 1, {}}, ""},
      {"an edit left", {L"killfocus", L"name_edit", -1, -1, {}}, ""},
      {"a slider dragged", {L"movevaluechanged", L"level_slider", -1, -1, {}}, ""},
      {"a combo's choice", {L"itemselect", L"mode_combo", -1, -1, {}}, ""},
      {"a palette's colour", {L"colorchanged", L"palette", -1, -1, {}}, ""},
      {"a panel's drag", {L"click_select_end", L"picture", -1, -1, {}}, ""},
      {"the root's size", {L"windowsize", L"root", -1, -1, {}}, ""},
      {"a name only looked up", {L"", L"name_label", -1, -1, {}}, ""},
      {"a hidden button only looked up", {L"", L"kept_btn", -1, -1, {}}, ""},
      {"a shown button only looked up", {L"", L"ok_btn", -1, -1, {}},
       "main.xml: 'ok_btn' shows as a button, but nothing serves its click"},
      {"a name no layout holds", {L"click", L"gone_btn", -1, -1, {}}, "'gone_btn' (click): no shipped layout holds it"},
      {"a numbered name short of its last number", {L"selectchanged", L"pick_", 0, 2, {}},
       "'pick_2' (selectchanged): no shipped layout holds it"},
      {"a name in another layout than it says", {L"click", L"page_btn", -1, -1, {"main.xml"}},
       "'page_btn' (click): not in main.xml"},
      {"a plain control for a click", {L"click", L"plain_swatch", -1, -1, {}},
       "main.xml: 'plain_swatch' (click) is an element that does not send it"},
      {"a label for an edit", {L"killfocus", L"name_label", -1, -1, {}}, "'name_label' (killfocus) is an element"},
      {"a slider that sends no moves", {L"movevaluechanged", L"quiet_slider", -1, -1, {}},
       "'quiet_slider' (movevaluechanged) is an element"},
      {"a button for a selection", {L"selectchanged", L"ok_btn", -1, -1, {}}, "'ok_btn' (selectchanged) is an element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One name at a time, so a finding can stem from this case only.
    ExpectFinding(pellix::lint::LintRoutedNames(skin, {c.name}), c.finding);
  }
  // "PICK" fits because "_0" follows it in "pick_0", an underscore and a number. "pic" is followed
  // by "k_0" and does not fit.
  EXPECT_TRUE(pellix::lint::SkinNames(skin, L"PICK"));   // pick_0
  EXPECT_TRUE(pellix::lint::SkinNames(skin, L"pick_"));
  EXPECT_FALSE(pellix::lint::SkinNames(skin, L"pic"));
  EXPECT_FALSE(pellix::lint::SkinNames(skin, L"ok_"));  // a prefix needs a number after it
}

TEST(Lint, IdentifierLiteralsAreTheWideLiteralsOfTheSourcesOutsideTheirTests) {
  TempFolder temp;
  // The delimiter "src" is needed because the text contains a raw literal of its own, whose
  // closing bracket and quote would end a plain raw string. The line numbers expected below count
  // from the opening bracket, so a line added here shifts them.
  temp.Write(L"app/a.cpp", R"src(int a = Find(L"ok_btn");  // "not_this" in a comment
    // L"commented_out" is left
    Ask(_T("message_text_5"), 1); Prefix(L"color_option_"); Tab(L"Virtual7.1_Op_tab");
    File(L"color_option_info.config"); Word(L"plain"); Narrow("json_key"); Raw(LR"(raw_text)");
)src");
  // Repeats "ok_btn", which is expected once and with its place in a.cpp, the first file it is
  // found in.
  temp.Write(L"app/b.h", R"(const wchar_t* k = L"ok_btn"; const wchar_t* j = L"6533_eq_option_";)");
  temp.Write(L"app/tests/c.cpp", R"(Find(L"test_only_name");)");
  temp.Write(L"app/d.txt", R"(L"not_source")");
  temp.Write(L"other/e.cpp", R"(L"other_folder")");
  std::vector<std::string> found;
  for (const auto& l : pellix::lint::IdentifierLiterals(Local(temp), {"app"}))
    found.push_back(platform::ToUtf8(l.text) + " @ " + l.where);
  // Sorted by character code: digits, then capitals, then small letters. "plain" has no
  // underscore, "json_key" is a narrow literal, and "color_option_info.config" is a file name;
  // "Virtual7.1_Op_tab" stays although it has a dot. Comments, the tests folder, the .txt file and
  // the folder that was not asked for add nothing.
  EXPECT_THAT(found, ::testing::ElementsAre("6533_eq_option_ @ app/b.h:1", "Virtual7.1_Op_tab @ app/a.cpp:3",
                                            "color_option_ @ app/a.cpp:3", "message_text_5 @ app/a.cpp:3",
                                            "ok_btn @ app/a.cpp:1"));
}

struct TextCase {
  const char* what;
  // The content of the language file, not its path; the test writes it as lan_xx.xml.
  const char* file;
  const char* finding;  // empty: none
};

// An entry may give its key as "id" or as "name", and both share one set of keys, so the same key
// given once each way is a duplicate. An empty value is accepted, while a value that is not there
// is a fault.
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
  // A sound case must also return its keys in file order. The two expected here are those of the
  // table's one sound case, so a further sound case would need the same keys or an expectation of
  // its own.
  if (!*c.finding) {
    EXPECT_THAT(report.keys, ::testing::ElementsAre(L"a", L"b c!"));
  }
}

INSTANTIATE_TEST_SUITE_P(Lint, LanguageFileLint, ::testing::ValuesIn(kLanguageCases), CaseName<TextCase>);

struct RulesCase {
  const char* what;
  // Part of what is checked: udev reads rules files in the order of their names, so the number in
  // front decides whether a rule comes in time.
  const wchar_t* name;
  const char* rules;
  const char* finding;  // empty: none
};

// The damaged rules change one thing in an otherwise working line. A backslash at the line's end
// joins it with the next, as the first case shows. Access counts when given by the "uaccess" tag
// or by MODE; the tag is acted on in 73-seat-late.rules, so a file numbered 80 sets it too late.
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
  // Write returns the path of the new file, so the rules are linted under the case's own name.
  ExpectFinding(pellix::lint::LintUdevRules(platform::ToUtf8(temp.Write(c.name, c.rules)), kVendor), c.finding);
}

INSTANTIATE_TEST_SUITE_P(Lint, UdevRulesLint, ::testing::ValuesIn(kRulesCases), CaseName<RulesCase>);

TEST(Lint, FontFolderRefusesFilesThatAreNoFonts) {
  TempFolder temp;
  temp.Write(L"README.txt", "notes");
  // The length is given because the header begins with a zero byte: taken as a C string, the text
  // would end there and the file would be empty. Four header bytes and "rest" make 8.
  temp.Write(L"Good.ttf", std::string("\0\1\0\0rest", 8));
  temp.Write(L"Good.otf", "OTTOrest");
  // Checked before the bad files are added to the same folder, so it shows that the notes and both
  // header forms pass.
  EXPECT_TRUE(pellix::lint::LintFontFolder(Local(temp)).empty());
  // The right extension over the wrong content, as when a web page is saved in place of a font;
  // the next file has the wrong extension.
  temp.Write(L"Renamed.ttf", "<html>");
  temp.Write(L"Picture.png", "png");
  const std::string findings = Joined(pellix::lint::LintFontFolder(Local(temp)));
  EXPECT_THAT(findings, HasSubstr("Renamed.ttf: has no TrueType or OpenType header"));
  EXPECT_THAT(findings, HasSubstr("Picture.png: not a font file"));
}

// A default gun file damaged in one way is reported; the other three files stay sound.
struct GunCase {
  const char* what;
  // A case changes either the parsed events or the raw text, not both: once the text differs from
  // the shipped file, the test writes the text and drops the events.
  std::function<void(Json::Value& events, std::string& bytes)> damage;  // bytes: the file's text
  const char* finding;
};

// A bullet takes six events, so 180 events are 30 bullets, and an event's place in its bullet is
// its index modulo 6. Event 8 is place 2, the horizontal move of type 4; event 9 is place 3, the
// vertical move; event 17 is place 5, the second move of distance 0. Event 0 is the first button
// press, which needs its delay of 10.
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
    // Only the third file is damaged; the others are copied byte for byte.
    if (gun == 2) {
      Json::Value document = ReadJsonFile(platform::FromUtf8((kResources / "DefaultData" / name).string()));
      c.damage(document["Events"], bytes);
      // Unchanged text means that the case worked on the events, so the document is written out
      // again in the program's own form. The sound case takes this way too and so proves that
      // reading and writing a gun file gives a file the lint accepts.
      if (bytes == ReadFile(kResources / "DefaultData" / name)) bytes = JsonFileText(document);
      // A marker and not a file content: the file is left out of the folder, so the lint meets
      // three files instead of four.
      if (bytes == "<missing>") continue;
    }
    temp.Write(platform::FromUtf8("DefaultData/" + name), bytes);
  }
  const Findings findings = pellix::lint::LintGunFiles(Local(temp) / "DefaultData");
  ExpectFinding(findings, c.finding);
  // Holds each finding to the damaged file, so damage to one gun must not make the lint complain
  // about another.
  for (const std::string& f : findings) EXPECT_THAT(f, HasSubstr("ShootData_2.Shoot")) << "only the damaged file";
}
INSTANTIATE_TEST_SUITE_P(Lint, DamagedGunFile, ::testing::ValuesIn(kGunCases), CaseName<GunCase>);
