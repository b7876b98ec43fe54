// What the kill test's helper (e2e_profile_saver.cpp) writes, shared with the test that checks
// the files it leaves.
#pragma once

#include <string>

#include <json/value.h>

namespace pellix::e2e {

// A profile bar with the controls its commands use.
inline const std::wstring kProfileBarXml =
    L"<DeviceProfile name=\"bar\" height=\"40\"><Combo name=\"device_profile_combo\" width=\"120\"/>"
    L"<Edit name=\"device_profile_name_edit\" width=\"100\"/></DeviceProfile>";

// The name profile i gets in round k (at most 16 characters for the rounds a test runs).
inline std::string NameOf(int i, long long k) { return "p" + std::to_string(i) + "-" + std::to_string(k); }

// The filler of round k: a few kilobytes that differ in length and letter from round to round,
// so that a file written in part, or of two rounds at once, cannot pass as whole.
inline std::string PadOf(long long k) {
  return std::string(4000 + static_cast<std::size_t>(k % 977), static_cast<char>('a' + k % 26));
}

inline Json::Value SectionOf(long long k) {
  Json::Value section(Json::objectValue);
  section["Seq"] = static_cast<Json::Int64>(k);
  section["Pad"] = PadOf(k);
  return section;
}

}  // namespace pellix::e2e
