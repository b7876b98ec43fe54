// Identifiers, text conversions, small text and byte helpers, and the two JSON items that several
// files share (the macro event item and the LED-effect item). Free functions; the only state is
// the last identifier MakeNewFileTimeStampId handed out.
//
// Wide text is std::wstring (CDuiString holds one); JSON text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

#include "device_core/light_info.h"
#include "device_core/macro_event.h"
#include "platform/win/wintypes.h"

// The local time as "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year, month, day, hour, minute, second,
// millisecond), e.g. "2024_03_07_09_05_02_042": the identifier of a new profile or macro. Two
// calls within one millisecond give the same identifier.
std::string MakeTimeStampId();

// The identifier for a new file named identifier + extension in folder: MakeTimeStampId's text,
// taking the next millisecond while a file of that name exists or while the identifier is not
// later than the one this function handed out last (so two new files made within one millisecond
// never get the same name, even before the first is written).
std::string MakeNewFileTimeStampId(const std::wstring& folder, const std::wstring& extension);

// True when an identifier read from a file or from another program may become a file name: not
// empty, not "." or "..", no "/", "\" or zero character. Anything else is treated as absent.
bool IsPlainFileName(const std::wstring& name);
bool IsPlainFileName(const std::string& utf8Name);

// Splits a control name at its last underscore: prefix = everything up to and including it,
// number = the rest as a decimal number (leading white space and one sign allowed, digits up to
// the first other character, 0 without digits; saturates at the int range). False, outputs
// unchanged, when the name has no underscore.
bool SplitNameIndex(const std::wstring& name, std::wstring& prefix, int& number);

// UTF-8 to wide text and back, up to the first zero character. Invalid UTF-8 becomes U+FFFD.
// A null pointer gives an empty text.
std::wstring Utf8ToWide(const char* utf8);
std::wstring Utf8ToDuiString(const std::string& utf8);
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);

// A copy of the text in the system ANSI code page (UTF-8 here), zero-terminated and followed by
// one more zero byte, allocated with new[]: the caller frees it with delete[]. Null gives null.
char* WideToAnsi(const wchar_t* text);

// Removes every occurrence of c from the zero-terminated text, in place. Null does nothing.
void RemoveChar(char* text, char c);

// True when the text is empty or holds only white space.
bool IsBlankText(const std::wstring& text);

// Eight upper-case hexadecimal digits, most significant first (0x8000 gives "00008000").
std::wstring ToHex8(DWORD value);

// The file name of a path without folder and extension: the part after the last "\" or "/",
// cut before its last "." unless there is none or it is the name's first character.
std::wstring GetFileBaseName(const std::wstring& path);

// One step of a colour channel cycling between 0 and limit, on bytes wrapping modulo 256.
// Up: value + step, or 0 when that is not below limit. Down: value - step, or limit - step when
// that is not below limit.
BYTE StepColorValue(bool up, BYTE limit, BYTE value, BYTE step);

// Sets count bytes of buffer to zero.
void ZeroBytes(void* buffer, std::size_t count);

// Macro event item {"Action", "Button", "Delay", "Type"} to a MacroEvent:
// - "Action" exactly the text "down" sets bit 7 of the type byte; anything else clears it;
// - "Button" and "Type": the value as an integer, low 8 bits (Type's bit 7 then from "Action");
// - "Delay": the value's text form as a decimal number, low 16 bits; so "300", 300 and 300.7 all
//   give 300, and a text without leading digits, true, false, null or an absent key give 0.
// Values of the wrong type read like absent ones. Always true.
bool ReadMacroEvent(const Json::Value& item, MacroEvent& event);
// Sets "Button", "Delay", "Action" ("down"/"up" by bit 7 of the type byte) and "Type" (bits 0
// to 6) on item as JSON integers and texts; other members stay. item becomes an object first
// when it is not one.
void WriteMacroEvent(const MacroEvent& event, Json::Value& item);

// Decodes a profile's "LightList" array into entries (LightInfo layout), count items: a null item
// gives an all-zero entry; any other item sets Present (byte 10) to 1 and bytes 0 to 7 from
// "LEDREGMode", "LEDBrightness", "LEDSpeed", "LEDDirection", "LEDMultiColor", "red", "green",
// "blue" (direction and multi-colour as flags 0/1, the others as integers, low 8 bits). Items
// past the end of the array are null. entries must hold count elements. Always true.
bool ReadLightListItems(const Json::Value& array, LightInfo* entries, std::size_t count);

// The LED-effect item of a ".light" file's "LEDEffectList" as one custom-effect step: the eight
// light keys as integers cut to 8 bits, "Time" and "Cyle" as 32-bit integers.
LedEffectStep ReadLedEffectStep(const Json::Value& item);
