// Checks of the run-time files the program ships: each check reads one file or folder and returns
// its findings, one readable line each ("<file>: <problem>"); no finding means the file is sound.
// Skins are built by the UI layer itself (headless), so that what the program would refuse or
// trace at run time is what the lint reports.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pellix::lint {

using Findings = std::vector<std::string>;

// One named control of a built layout: the layout (relative to the skin folder, '/' between
// folders), the control's name, and the notifications the control sends of its own when the user
// works it ("click" for a button, "selectchanged" for an option, "itemselect" for a combo or
// list, "valuechanged" for a slider and "movevaluechanged" while it is dragged when it sends
// moves, "killfocus" and "setfocus" for an edit, "itemactivate" for a list row, "colorchanged" for
// a palette, "click_select_end" for a selection panel, "windowsize" for a window's root, "menu"
// for a menu element), and whether the layout shows it (its own visible flag as built).
struct BuiltControl {
  std::string layout;
  std::wstring name;
  std::set<std::wstring> notifications;
  bool shown = true;
};

struct SkinReport {
  Findings findings;
  // Every named control of every layout built, includes expanded, in build order.
  std::vector<BuiltControl> controls;
  // The language keys the skin's controls show (key -> "<layout>: <control>"), as the layer
  // resolves them: the text and tool tip of a control that takes its text from the language
  // file (resourcetext, on unless the skin or the class turns it off) and the tip of an edit.
  std::map<std::wstring, std::string> textKeys;
  // The layouts that were built (every *.xml of the folder but the resource list).
  std::vector<std::filesystem::path> layouts;
};

// A skin folder: its resource list "res.xml" (entries, their files), every layout in the folder
// and below it (builds without a trace line, no control name twice in one file), and every
// picture a layout names, and each of `codePictures` (pictures the program's code names, relative
// to the folder): a readable picture inside the folder. Resets the UI layer's process-wide
// resource list, language texts and resource path: run it inside a pellix::test::DuiEnvironment.
SkinReport LintSkinFolder(const std::filesystem::path& folder, const std::vector<std::wstring>& codePictures = {});

// A name the program's code serves: routed (the notification its handler waits for) or only looked
// up (no notification), a whole name or numbered names (prefix + first..last, as "%s%d" makes
// them), and the layouts that hold it (each of them; none: any layout of the skin).
struct RoutedName {
  std::wstring notification;
  std::wstring name;
  int first = -1;
  int last = -1;
  std::vector<std::string> layouts;
};

// The routed names against a built skin: a name (each number of a numbered one) that a layout it
// names does not hold, or no layout at all, a routed name held by an element that does not send
// its notification, and a name only looked up that a layout shows as a button (a click that
// nothing serves). Names compare without regard to case, as the handlers compare them.
Findings LintRoutedNames(const SkinReport& skin, const std::vector<RoutedName>& names);

// Whether some layout of the skin holds a control named text (without regard to case), text
// followed by a number, or by "_" and a number (a text ending in "_": followed by a number).
bool SkinNames(const SkinReport& skin, const std::wstring& text);

// A wide string literal of the program's sources (L"..." or _T("...")) that reads as an
// identifier with an underscore ("device_add_btn", "message_text_5", "color_option_"): the names
// of controls and the keys of language texts that the code uses. Dotted file names are left out.
struct SourceLiteral {
  std::wstring text;
  std::string where;  // "<file>:<line>", the file relative to the source root
};

// Such literals of every .cpp and .h below each folder (relative to sourceRoot), their test
// folders ("tests") left out; the first place of each text, ordered by text.
std::vector<SourceLiteral> IdentifierLiterals(const std::filesystem::path& sourceRoot,
                                              const std::vector<std::string>& folders);

struct LanguageReport {
  Findings findings;
  std::vector<std::wstring> keys;  // in file order, duplicates included
};

// A language file: parses, "Language" root, "Text" entries with a non-empty id and a value, no
// id twice.
LanguageReport LintLanguageFile(const std::filesystem::path& file);

// The keys of `keys` that the UI layer does not resolve with `languageFile` loaded (one finding
// per key, naming where the skin uses it). Replaces the layer's language texts.
Findings UnresolvedKeys(const std::map<std::wstring, std::string>& keys, const std::filesystem::path& languageFile);

struct DefaultDataReport {
  Findings findings;
  // The language keys the files name ("LightName" of the light lists), key -> "<file>: <where>".
  std::map<std::wstring, std::string> textKeys;
};

// The default-data folder: every "*.json" file (any case of the extension) parses to an object; a
// profile template's "Device" is an array of objects; "default_light.json" holds per device
// index an array of {"LightName": text, "visible": true/false, "value": integer} under
// "DefaultLightName" and of {"LightName": text} under "AreaLightName".
DefaultDataReport LintDefaultDataFolder(const std::filesystem::path& folder);

// A udev rules file: every rule line is a list of KEY OP "VALUE" pairs; vendor and product ids
// are lower-case hex (sysfs gives them so); a rule tagging "uaccess" sorts before
// 73-seat-late.rules; and some rule gives access to the hidraw nodes of vendor `vendorHex`.
Findings LintUdevRules(const std::filesystem::path& file, const std::string& vendorHex);

// A font folder: every file but text notes is a TrueType/OpenType font the layer loads
// (.ttf, .otf, .ttc) with a matching header.
Findings LintFontFolder(const std::filesystem::path& folder);

// The default gun files of a default data folder: "ShootData_0.Shoot" to "ShootData_3.Shoot",
// each exactly in the form WriteJsonFile writes, an object whose "Events" holds 180 macro event
// items ("Action" "down"/"up", "Button" 0..255, "Delay" 0..65535, "Type") in the gun page's
// bullet layout: left button down (delay 10) and up, a horizontal and a vertical move, and two
// moves of distance 0 with the same directions.
Findings LintGunFiles(const std::filesystem::path& folder);

// The shipped files of each kind under the resource root, sorted: skin folders (folders holding
// a "res.xml"), language files ("lan_*.xml" at the root), udev rules ("udev/*.rules").
std::vector<std::filesystem::path> SkinFolders(const std::filesystem::path& root);
std::vector<std::filesystem::path> LanguageFiles(const std::filesystem::path& root);
std::vector<std::filesystem::path> UdevRuleFiles(const std::filesystem::path& root);

}  // namespace pellix::lint
