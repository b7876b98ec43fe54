/*
 * Gives JSON values of uncertain type a plain default where jsoncpp would throw. The lookups
 * return a reference either to the real element or to one shared null value, so they can be nested
 * without a check in between. The 32-, 16- and 8-bit number readers go through JsonInt64 and drop
 * the high bits; they do not clamp. The two writing helpers instead replace a value of the wrong
 * type with an empty container, which discards what it held.
 */
#include "device_core/json_access.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
const Json::Value& NullValue() {
  // Lookups return references, so their fallback has to outlive the call.
  static const Json::Value null;
  return null;
}
}  // namespace

const Json::Value& JsonMember(const Json::Value& object, const char* key) {
  if (!object.isObject() || key == nullptr) {
    return NullValue();
  }
  // find reports a missing member as a null pointer and adds nothing to the object.
  const Json::Value* member = object.find(key, key + std::strlen(key));
  return member != nullptr ? *member : NullValue();
}

const Json::Value& JsonItem(const Json::Value& array, Json::ArrayIndex index) {
  if (!array.isArray() || index >= array.size()) {
    return NullValue();
  }
  return array[index];
}

const Json::Value& JsonItem(const Json::Value& array, std::int64_t index) {
  // Tested before the cast: 4294967296 would otherwise be cut to 0 and return the first item.
  if (index < 0 || index > static_cast<std::int64_t>(std::numeric_limits<Json::ArrayIndex>::max())) {
    return NullValue();
  }
  return JsonItem(array, static_cast<Json::ArrayIndex>(index));
}

Json::ArrayIndex JsonArraySize(const Json::Value& array) {
  return array.isArray() ? array.size() : 0;
}

std::int64_t JsonInt64(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return value.asInt64();
    case Json::uintValue:
      // Keeps the low 64 bits of values above the signed range.
      return static_cast<std::int64_t>(value.asUInt64());
    case Json::realValue: {
      const double real = value.asDouble();
      // 2^63 is exactly representable; anything from there on (and NaN) has no 64-bit form.
      if (!(real > -9223372036854775808.0 && real < 9223372036854775808.0)) {
        // NaN fails both comparisons, so the negated test sends it here; converting it to an
        // integer would be undefined.
        return 0;
      }
      return static_cast<std::int64_t>(std::trunc(real));
    }
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    default:
      return 0;
  }
}

std::int32_t JsonInt(const Json::Value& value) {
  // 4294967295 becomes 0xFFFFFFFF and then -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(JsonInt64(value)));
}

std::uint8_t JsonByteOf(const Json::Value& object, const char* key) {
  // 300 gives 44 and -1 gives 255.
  return static_cast<std::uint8_t>(JsonInt64(JsonMember(object, key)));
}

std::uint16_t JsonWordOf(const Json::Value& object, const char* key) {
  return static_cast<std::uint16_t>(JsonInt64(JsonMember(object, key)));
}

std::uint8_t JsonFlagOf(const Json::Value& object, const char* key) {
  // Tested as a flag before any narrowing, so 256 and 0.5 give 1, where an integer cut to a byte
  // would give 0.
  return JsonBool(JsonMember(object, key)) ? 1 : 0;
}

bool JsonBool(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      return value.asBool();
    default:
      // Texts end up here, even "true", because asBool throws on them.
      return false;
  }
}

std::string JsonText(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // The begin and end pointers keep zero bytes inside the text, which a C string would cut
      // short.
      return value.getString(&begin, &end) ? std::string(begin, end) : std::string();
    }
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      return value.asString();
    default:
      return std::string();
  }
}

Json::Value& JsonObjectMember(Json::Value& object, const char* key) {
  if (!object.isObject()) {
    object = Json::Value(Json::objectValue);
  }
  return object[key];
}

Json::Value& JsonArrayItem(Json::Value& array, Json::ArrayIndex index) {
  if (!array.isArray()) {
    array = Json::Value(Json::arrayValue);
  }
  // Items before the index become real null items (as a file read back holds them), not gaps.
  if (index >= array.size()) {
    // Index 3 in an array of one item gives size 4.
    array.resize(index + 1);
  }
  return array[index];
}
