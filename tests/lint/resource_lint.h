// Checks of the run-time files the program ships: each check reads one file or folder and returns
// its findings, one readable line each ("<file>: <problem>"); no finding means the file is sound.
// Skins are built by the UI layer itself (headless), so that what the program would refuse or
// trace at run time is what the lint reports.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pellix::lint {

using Findings = std::vector<std::string>;

struct SkinReport {
  Findings findings;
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
