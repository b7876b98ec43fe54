// Type-checked access to JSON documents read from files.
//
// Every JSON file may have been damaged or edited by hand. jsoncpp throws when a value is
// accessed as a type it does not have (a member of an array, an integer from a text), so readers
// go through these accessors instead: a value of the wrong type reads exactly like an absent one
// (null, zero, false, empty text), and no file content can make a reader throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

// The member `key` of `object`; a null value when `object` is not an object or lacks the member.
// The reference stays valid as long as `object` is not changed.
const Json::Value& JsonMember(const Json::Value& object, const char* key);
// Item `index` of `array`; a null value when `array` is not an array or is too short.
const Json::Value& JsonItem(const Json::Value& array, Json::ArrayIndex index);
// Item `index` for a signed index: a negative index is out of range.
const Json::Value& JsonItem(const Json::Value& array, std::int64_t index);
// The number of items of an array; 0 for any other value.
Json::ArrayIndex JsonArraySize(const Json::Value& array);

// A number as jsoncpp converts it (null 0, false 0, true 1, a real number truncated towards
// zero), kept whole as 64 bits so that callers cut it to the width they store. A text, an array,
// an object, a real number outside the 64-bit range and a non-finite number give 0.
std::int64_t JsonInt64(const Json::Value& value);
// The same cut to 32 bits (the low half of JsonInt64, so 4294967297 gives 1).
std::int32_t JsonInt(const Json::Value& value);
// A member of an object read as an integer and cut to the 8 or 16 bits that profiles store.
std::uint8_t JsonByteOf(const Json::Value& object, const char* key);
std::uint16_t JsonWordOf(const Json::Value& object, const char* key);
// A member read as a flag: 1 for true and any non-zero number, else 0.
std::uint8_t JsonFlagOf(const Json::Value& object, const char* key);
// The flag of a number: true for true and for any non-zero number; false for everything else.
bool JsonBool(const Json::Value& value);
// The text form jsoncpp gives a scalar: a text as it is, numbers in decimal, "true"/"false", null
// empty. Arrays and objects give an empty text.
std::string JsonText(const Json::Value& value);

// A struct field stored under a JSON key, for tables that map a struct to an object's members.
template <typename Struct, typename Field>
struct JsonKey {
  const char* key;
  Field Struct::*field;
};

// Each field from its member read as an integer and cut to the field's width (absent: 0).
template <typename Struct, typename Field, std::size_t N>
void ReadJsonKeys(const Json::Value& object, const JsonKey<Struct, Field> (&keys)[N], Struct& out) {
  for (const JsonKey<Struct, Field>& k : keys) {
    out.*k.field = static_cast<Field>(JsonInt64(JsonMember(object, k.key)));
  }
}

// For writing: the member `key` of `object`, created null when missing. `object` becomes an empty
// object first when it is not one (a null value, or a value of another type from a hand-edited
// file, which is replaced).
Json::Value& JsonObjectMember(Json::Value& object, const char* key);
// For writing: item `index` of `array`, which becomes an empty array first when it is not one; a
// shorter array is grown with null items up to the index.
Json::Value& JsonArrayItem(Json::Value& array, Json::ArrayIndex index);

// Sets each member to its field as a JSON integer, one member at a time: other members stay.
// `object` becomes an object first when it is not one.
template <typename Struct, typename Field, std::size_t N>
void WriteJsonKeys(Json::Value& object, const JsonKey<Struct, Field> (&keys)[N], const Struct& in) {
  for (const JsonKey<Struct, Field>& k : keys) {
    JsonObjectMember(object, k.key) = static_cast<Json::Int64>(in.*k.field);
  }
}
