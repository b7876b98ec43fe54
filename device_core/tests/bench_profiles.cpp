// Saving a keyboard profile, as the program does after every change on a device page: the
// profile file is read, the section replaced and the whole document written in the styled form.
// The profile holds what the biggest profiles hold: eight custom colour groups of 170 LEDs, the
// light list and the key list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "device_core/json_file.h"
#include "device_core/keyboard_profile.h"

namespace {

constexpr int kLeds = 170;

std::filesystem::path MakeFolder() {
  std::random_device random;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pellix-bench-profiles-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

Json::Value BigSection() {
  CKeyboardProfiledata profile;
  for (int group = 0; group < 8; ++group) {
    std::vector<LedColor> colors(kLeds);
    for (int i = 0; i < kLeds; ++i) {
      colors[static_cast<std::size_t>(i)] = LedColor{static_cast<BYTE>(i), static_cast<BYTE>(group), 200, 255};
    }
    profile.WriteCustomLightColors(colors, group);
  }
  std::vector<KeyListEntry> keys(kLeds);
  for (int i = 0; i < kLeds; ++i) {
    keys[static_cast<std::size_t>(i)].code2 = static_cast<BYTE>(i);
  }
  profile.WriteKeyList(keys);
  LightInfo info;
  info.SelectItem = 3;
  profile.WriteLightInfo(info);
  profile.WriteSystemStages(KeyboardSystemStages{});
  std::filesystem::path folder = MakeFolder();
  const std::wstring path = (folder / "p.Json").wstring();
  profile.SaveSection(Json::Value(Json::objectValue), path);
  profile.SetProfilePath(path);
  profile.Save();
  Json::Value section = ReadJsonFile(path)["Device"][0];
  for (int i = 0; i < kLeds; ++i) {
    Json::Value& item = section["LightList"][i];
    item["LEDREGMode"] = 1;
    item["red"] = i;
  }
  std::filesystem::remove_all(folder);
  return section;
}

void BM_StyledText(benchmark::State& state) {
  Json::Value document;
  document["Device"][0] = BigSection();
  for (auto _ : state) {
    benchmark::DoNotOptimize(JsonFileText(document));
  }
}
BENCHMARK(BM_StyledText)->Unit(benchmark::kMillisecond);

void BM_SaveProfile(benchmark::State& state) {
  const std::filesystem::path folder = MakeFolder();
  const std::wstring path = (folder / "p.Json").wstring();
  Json::Value document;
  document["Device"][0] = BigSection();
  WriteJsonFile(path, document);
  CKeyboardProfiledata profile;
  profile.SetProfilePath(path);
  profile.LoadDeviceSection(path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile.Save());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond);

}  // namespace
