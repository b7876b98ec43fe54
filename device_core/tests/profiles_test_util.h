// Test helpers of the profile tests: a temporary folder and whole-file access.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "device_core/json_file.h"

namespace profiles_test {

// A JSON text as the program's reader parses it (comments allowed).
inline Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value, true)) << text;
  return value;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("pellix-profiles-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The wide path of a file in the folder, as the program's code takes paths.
  std::wstring File(const std::string& name) const { return (m_path / name).wstring(); }
  std::filesystem::path NativeFile(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A profile object loaded from a profile file {"Device": [section]} in a temporary folder.
template <typename Profile>
class LoadedProfile {
 public:
  explicit LoadedProfile(const std::string& sectionText) {
    WriteBytes(m_folder.NativeFile("p.Json"), "{\"Device\": [" + sectionText + "]}");
    profile.SetProfilePath(m_folder.File("p.Json"));
    profile.LoadDeviceSection(m_folder.File("p.Json"));
  }
  // Saves the profile and returns the section as the file now holds it.
  Json::Value Saved() {
    EXPECT_EQ(profile.Save(), 0);
    return ReadJsonFile(m_folder.File("p.Json"))["Device"][0];
  }
  const TempFolder& Folder() const { return m_folder; }

  Profile profile;

 private:
  TempFolder m_folder;
};

}  // namespace profiles_test
