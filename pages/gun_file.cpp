/*
 * Converts between one bullet of the gun page and its six macro event items in a JSON document.
 * WriteBullet builds the whole click-and-move sequence from a Bullet. ReadBullet takes its values
 * back from the two moves that carry a distance, so the click and the closing moves are written
 * but never read. HasGunFileShape tells whether a document can be edited in place, and
 * ParseClamped brings typed text into the ranges WriteBullet expects.
 */
#include "pages/gun_file.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "device_core/json_access.h"
#include "device_core/macro_event.h"
#include "device_core/text_helpers.h"

namespace gun_file {

namespace {

// The left mouse button's number in the macro page's mouse table.
constexpr BYTE kLeftButton = 1;
constexpr WORD kClickDelay = 10;
constexpr WORD kHorizontalMoveDelay = 5;

// Packs one event. The direction or press flag shares the type byte as the kMacroEventDown bit,
// and the casts drop high bits: a distance of 256 would become 0.
MacroEvent Step(MacroEventType type, bool down, int button, int delay) {
  MacroEvent event;
  event.type = static_cast<BYTE>(static_cast<BYTE>(type) | (down ? kMacroEventDown : 0));
  event.button = static_cast<BYTE>(button);
  event.delay = static_cast<WORD>(delay);
  return event;
}

bool IsDownText(const Json::Value& action) {
  if (!action.isString()) return false;
  const std::wstring text = Utf8ToDuiString(action.asString());
  // The length test must come first: std::equal reads as many characters of the literal as the
  // text has.
  return text.size() == 4 && std::equal(text.begin(), text.end(), L"down", [](wchar_t a, wchar_t b) {
           return std::towlower(static_cast<wint_t>(a)) == static_cast<wint_t>(b);
         });
}

}  // namespace

bool HasGunFileShape(const Json::Value& document) {
  if (document.isNull()) return true;
  if (!document.isObject()) return false;
  const Json::Value& events = JsonMember(document, "Events");
  return events.isNull() || events.isArray();
}

Bullet ReadBullet(const Json::Value& document, int bullet) {
  const Json::Value& events = JsonMember(document, "Events");
  // Bullet 4 starts at item 24, so its horizontal move is item 26 and its vertical move item 27.
  const Json::Value& horizontal = JsonItem(events, static_cast<std::int64_t>(bullet) * kEventsPerBullet + 2);
  const Json::Value& vertical = JsonItem(events, static_cast<std::int64_t>(bullet) * kEventsPerBullet + 3);
  Bullet values;
  values.left = IsDownText(JsonMember(horizontal, "Action"));
  values.x = JsonInt(JsonMember(horizontal, "Button"));
  values.up = IsDownText(JsonMember(vertical, "Action"));
  values.y = JsonInt(JsonMember(vertical, "Button"));
  MacroEvent event;
  ReadMacroEvent(vertical, event);
  values.delay = event.delay;
  return values;
}

void WriteBullet(Json::Value& document, int bullet, const Bullet& values) {
  const MacroEvent steps[kEventsPerBullet] = {
      Step(MacroEventType::MouseButton, true, kLeftButton, kClickDelay),
      Step(MacroEventType::MouseButton, false, kLeftButton, 0),
      Step(MacroEventType::MoveHorizontal, values.left, values.x, kHorizontalMoveDelay),
      Step(MacroEventType::MoveVertical, values.up, values.y, values.delay),
      Step(MacroEventType::MoveHorizontal, values.left, 0, 0),
      Step(MacroEventType::MoveVertical, values.up, 0, 0),
  };
  Json::Value& events = JsonObjectMember(document, "Events");
  for (int i = 0; i < kEventsPerBullet; ++i) {
    const auto index = static_cast<Json::ArrayIndex>(bullet * kEventsPerBullet + i);
    WriteMacroEvent(steps[i], JsonArrayItem(events, index));
  }
}

int ParseClamped(const wchar_t* text, int max) {
  if (text == nullptr) return 0;
  const wchar_t* p = text;
  while (std::iswspace(static_cast<wint_t>(*p))) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  long long value = 0;
  // Clamping after each digit keeps long input from overflowing: with max 255, "2560" goes 2, 25,
  // 255, 255.
  for (; *p >= L'0' && *p <= L'9'; ++p) value = std::min<long long>(value * 10 + (*p - L'0'), max);
  return negative ? 0 : static_cast<int>(value);
}

}  // namespace gun_file
