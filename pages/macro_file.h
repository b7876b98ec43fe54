// The macro files of a keyboard's or mouse's user data folder, usable without the macro page (the
// device classes read them when they upload macros and write them when they take over macros
// stored in a device):
//
//   "macro.config"   {"MacroInfo": [{"Guid": id, "MacroName": UTF-8 name}, ...]}; the position of
//                    an entry is the macro's number, which key assignments of macro type carry.
//   <Guid> + ".mac"  {"Events": [event items], "Follow Mouse": 0|1, "Guid", "MacroName",
//                    "Version": 64}; the page writes all five, a device taking over a macro only
//                    "Events". An event item is ReadMacroEvent's {"Action", "Button", "Delay",
//                    "Type"}; the page writes "Delay" as a decimal text, devices as a number.
//
// A Guid becomes part of a file name only when it is a plain file name (IsPlainFileName): an
// entry whose Guid is empty or names another folder has no macro file. Documents are read with
// the checked accessors: a value of the wrong type reads like an absent one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "device_core/macro_event.h"

namespace macro_file {

inline constexpr int kMaxMacros = 50;            // the page adds macros while fewer are listed
inline constexpr int kDefaultMaxEvents = 250;    // events of one macro unless a device has less room
inline constexpr int kMaxDelay = 65535;          // a delay travels as 16 bits
inline constexpr int kMinShownDelay = 10;        // the page shows (and records) no shorter delay
inline constexpr int kMacroFileVersion = 64;     // "Version" of a file the page writes

// One "MacroInfo" entry; texts as the file holds them (UTF-8), empty when absent or not a text.
struct MacroInfo {
  std::string name;
  std::string guid;
};

// folder + "macro.config"; folder ends in "/".
std::wstring MacroConfigPath(const std::wstring& folder);
// folder + guid + ".mac"; empty when guid is not a plain file name (nothing may be read, written
// or deleted through it).
std::wstring MacroFilePath(const std::wstring& folder, const std::string& guid);

// The entries of "MacroInfo" of the folder's "macro.config" in order (the macro numbers); empty
// when the file is missing, not JSON or has no such array. An item that is not an object gives an
// entry with empty texts, so the numbering of the later entries stays.
std::vector<MacroInfo> ReadMacroList(const std::wstring& folder);
std::vector<MacroInfo> MacroListOf(const Json::Value& config);

// The macro's events: every object item of the document's "Events" in order, decoded with
// ReadMacroEvent. Items that are not objects are left out (the page shows no row for them).
std::vector<MacroEvent> MacroEventsOf(const Json::Value& macro);
// The events of the macro file of guid in folder; empty for a missing or unreadable file or a
// Guid that is not a plain file name.
std::vector<MacroEvent> ReadMacroEvents(const std::wstring& folder, const std::string& guid);

// Appends {"MacroName": name, "Guid": guid} to "MacroInfo" of a "macro.config" document; the
// document becomes an object and "MacroInfo" an array first when they are not. Other members
// stay. Returns the new entry's index.
int AppendMacroInfo(Json::Value& config, const std::string& name, const std::string& guid);

// The decimal rule of typed and stored numbers: leading white space, one optional sign, then
// decimal digits up to the first other character (none: 0); saturates at the 64-bit range.
std::int64_t ParseDecimal(std::wstring_view text);
std::int64_t ParseDecimal(std::string_view text);
// The digits of text's leading number by the decimal rule, without leading zeros, when that
// number is above 0; empty otherwise. Any number of digits.
std::wstring PositiveDecimalDigits(std::wstring_view text);
// The decimal digits of a number (empty for 0) plus one, of any length.
std::wstring NextDecimal(std::wstring digits);

// The delay the page shows for an event's "Delay" (any JSON value, read through its text form):
// a value outside 0..65535 (a negative one included) shows as 65535, one of 10 or less as 10.
int ShownDelay(const Json::Value& delay);
// A delay typed into a row: the decimal rule, clamped to 0..65535 (an empty text is 0).
int TypedDelay(std::wstring_view text);

// The ".mac" document an imported file becomes, from the imported document: a document that is
// not an object gives null (the macro then has no file and no actions). Otherwise a copy in which
// "Events" keeps its object items only, cut to maxEvents, each "Delay" outside 0..65535 set to
// 65535 (what the page shows, so the upload sends what the user sees); every other member stays.
Json::Value ImportedMacroDocument(const Json::Value& source, int maxEvents);

}  // namespace macro_file
