// The lists a device's LoadLists reads from its files: the light modes and area lights of
// "default_light.json" (one element per device index: keyboard 0, mouse 1, pad 2, headset 3), the
// macro names of "macro.config" and the custom light names of the device's light-config file.
//
// Every file may be missing, damaged or hand-edited: a list whose element is absent or not an
// array is reported absent (the caller keeps what it had); an entry member of the wrong type reads
// as empty text, 0 or false.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

struct LightModeLists {
  std::vector<std::wstring> names;  // "LightName": language keys
  std::vector<int> visible;         // "visible": 1 or 0
  std::vector<int> codes;           // "value": the device light mode of each list index
};

// "DefaultLightName"[deviceIndex]; false (out untouched) when it is not an array.
bool ReadLightModeLists(const Json::Value& defaultLight, int deviceIndex, LightModeLists& out);
// The "LightName" of each entry of root[listKey][deviceIndex] ("AreaLightName" of
// "default_light.json", "LightInfo" of a light-config file); false (out untouched) when that is
// not an array.
bool ReadLightNames(const Json::Value& root, const char* listKey, int deviceIndex, std::vector<std::wstring>& out);
// "MacroInfo"[i]["MacroName"] in order; empty when there is no "MacroInfo" array.
std::vector<std::wstring> ReadMacroNames(const Json::Value& macroConfig);
