/*
 * Extracts light and macro names from parsed JSON. The light readers look up the device's own
 * array and return false without one, while the macro reader uses a single list and returns it
 * empty.
 */
#include "devices/light_lists.h"

#include "device_core/json_access.h"
#include "device_core/text_helpers.h"

namespace {

// The element of root[listKey] for the device, when it is an array.
const Json::Value* DeviceList(const Json::Value& root, const char* listKey, int deviceIndex) {
  // The pointer leads into root and is valid only as long as root is unchanged.
  const Json::Value& list = JsonItem(JsonMember(root, listKey), static_cast<std::int64_t>(deviceIndex));
  return list.isArray() ? &list : nullptr;
}

std::wstring NameOf(const Json::Value& entry, const char* key) {
  const Json::Value& name = JsonMember(entry, key);
  // A missing name becomes an empty one, so later entries keep their index.
  return name.isString() ? Utf8ToDuiString(name.asString()) : std::wstring();
}

}  // namespace

bool ReadLightModeLists(const Json::Value& defaultLight, int deviceIndex, LightModeLists& out) {
  const Json::Value* list = DeviceList(defaultLight, "DefaultLightName", deviceIndex);
  if (list == nullptr) return false;
  LightModeLists lists;
  // The three lists grow together, so one index describes one mode in all of them.
  for (Json::ArrayIndex j = 0; j < list->size(); ++j) {
    const Json::Value& entry = (*list)[j];
    lists.names.push_back(NameOf(entry, "LightName"));
    lists.visible.push_back(JsonBool(JsonMember(entry, "visible")) ? 1 : 0);
    lists.codes.push_back(JsonInt(JsonMember(entry, "value")));
  }
  // The result is handed over only when complete; a failure leaves out untouched.
  out = std::move(lists);
  return true;
}

bool ReadLightNames(const Json::Value& root, const char* listKey, int deviceIndex, std::vector<std::wstring>& out) {
  const Json::Value* list = DeviceList(root, listKey, deviceIndex);
  if (list == nullptr) return false;
  std::vector<std::wstring> names;
  for (const Json::Value& entry : *list) names.push_back(NameOf(entry, "LightName"));
  out = std::move(names);
  return true;
}

std::vector<std::wstring> ReadMacroNames(const Json::Value& macroConfig) {
  std::vector<std::wstring> names;
  const Json::Value& list = JsonMember(macroConfig, "MacroInfo");
  for (Json::ArrayIndex i = 0; i < JsonArraySize(list); ++i) names.push_back(NameOf(list[i], "MacroName"));
  return names;
}
