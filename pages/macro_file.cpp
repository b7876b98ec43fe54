/*
 * Finds macro files in a folder, turns their JSON into lists and events, edits such documents in
 * memory and applies the number rules for delays. The folder readers build a path, parse the file
 * there and hand the document to MacroListOf or MacroEventsOf, which also work on a document
 * already loaded. Nothing here writes a file or keeps state between calls. Delay checks go through
 * ParseDecimal, so numbers and decimal texts are treated alike.
 */
#include "pages/macro_file.h"

#include <cwctype>
#include <limits>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"

namespace macro_file {

namespace {

// One body serves wide and narrow text. L"  -12ab" gives -12: the blanks are skipped, the sign is
// taken and the scan ends at 'a'.
template <typename Char>
std::int64_t ParseDecimalText(std::basic_string_view<Char> text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // The test comes before the multiplication, so the product cannot overflow. Once value is kMax
    // it stays there for every further digit, and the lowest result is -kMax, which the negation
    // can hold.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

std::wstring MacroConfigPath(const std::wstring& folder) { return folder + L"macro.config"; }

std::wstring MacroFilePath(const std::wstring& folder, const std::string& guid) {
  if (!IsPlainFileName(guid)) return std::wstring();
  return folder + Utf8ToDuiString(guid) + L".mac";
}

std::vector<MacroInfo> MacroListOf(const Json::Value& config) {
  const Json::Value& entries = JsonMember(config, "MacroInfo");
  std::vector<MacroInfo> list;
  for (Json::ArrayIndex i = 0; i < JsonArraySize(entries); ++i) {
    const Json::Value& entry = JsonItem(entries, i);
    const Json::Value& name = JsonMember(entry, "MacroName");
    const Json::Value& guid = JsonMember(entry, "Guid");
    // The isString tests matter because JsonText also gives a text for a number, which the delay
    // code relies on; a numeric Guid must not turn into a file name.
    list.push_back({name.isString() ? JsonText(name) : std::string(), guid.isString() ? JsonText(guid) : std::string()});
  }
  return list;
}

std::vector<MacroInfo> ReadMacroList(const std::wstring& folder) {
  return MacroListOf(ReadJsonFile(MacroConfigPath(folder)));
}

std::vector<MacroEvent> MacroEventsOf(const Json::Value& macro) {
  const Json::Value& items = JsonMember(macro, "Events");
  std::vector<MacroEvent> events;
  for (Json::ArrayIndex i = 0; i < JsonArraySize(items); ++i) {
    const Json::Value& item = JsonItem(items, i);
    if (!item.isObject()) continue;
    MacroEvent event;
    ReadMacroEvent(item, event);
    events.push_back(event);
  }
  return events;
}

std::vector<MacroEvent> ReadMacroEvents(const std::wstring& folder, const std::string& guid) {
  const std::wstring path = MacroFilePath(folder, guid);
  if (path.empty()) return {};
  return MacroEventsOf(ReadJsonFile(path));
}

int AppendMacroInfo(Json::Value& config, const std::string& name, const std::string& guid) {
  Json::Value& entries = JsonObjectMember(config, "MacroInfo");
  if (!entries.isArray()) entries = Json::Value(Json::arrayValue);
  Json::Value entry(Json::objectValue);
  entry["MacroName"] = name;
  entry["Guid"] = guid;
  entries.append(entry);
  // The new entry is the last one: with two entries before, size is 3 and the result is 2.
  return static_cast<int>(entries.size()) - 1;
}

std::int64_t ParseDecimal(std::wstring_view text) { return ParseDecimalText(text); }
std::int64_t ParseDecimal(std::string_view text) { return ParseDecimalText(text); }

std::wstring PositiveDecimalDigits(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    if (text[i] == L'-') return std::wstring();  // below 0, or 0
    ++i;
  }
  while (i < text.size() && text[i] == L'0') ++i;
  // Only positions in the text are used, never a number, so the length is unlimited: "+007x" gives
  // "7" and "000" gives an empty text.
  std::size_t end = i;
  while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') ++end;
  return std::wstring(text.substr(i, end - i));
}

// Trailing nines become zeros and the digit before them goes up by one: "199" becomes "200". When
// no digit is left to raise, a 1 goes in front: "99" becomes "100" and an empty text "1".
std::wstring NextDecimal(std::wstring digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == L'9') digits[--i] = L'0';
  if (i == 0) return L"1" + digits;
  ++digits[i - 1];
  return digits;
}

int ShownDelay(const Json::Value& delay) {
  const std::int64_t value = ParseDecimal(JsonText(delay));
  if (value < 0 || value >= kMaxDelay) return kMaxDelay;
  return value <= kMinShownDelay ? kMinShownDelay : static_cast<int>(value);
}

int TypedDelay(std::wstring_view text) {
  const std::int64_t value = ParseDecimal(text);
  // A negative value becomes 0 here, while ShownDelay turns it into 65535.
  return value < 0 ? 0 : value > kMaxDelay ? kMaxDelay : static_cast<int>(value);
}

Json::Value ImportedMacroDocument(const Json::Value& source, int maxEvents) {
  if (!source.isObject()) return Json::Value();
  Json::Value document = source;
  const Json::Value& items = JsonMember(source, "Events");
  if (items.isNull()) return document;
  Json::Value events(Json::arrayValue);
  // The limit counts the events kept, not the items looked at, so skipped items use up no room.
  for (Json::ArrayIndex i = 0; i < JsonArraySize(items) && static_cast<int>(events.size()) < maxEvents; ++i) {
    Json::Value item = JsonItem(items, i);
    if (!item.isObject()) continue;
    const std::int64_t delay = ParseDecimal(JsonText(JsonMember(item, "Delay")));
    // A delay within the range keeps the form it had, text or number; only a replaced one becomes
    // a number.
    if (delay < 0 || delay > kMaxDelay) item["Delay"] = kMaxDelay;
    events.append(item);
  }
  document["Events"] = events;
  return document;
}

}  // namespace macro_file
