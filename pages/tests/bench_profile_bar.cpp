// Loading a device's profile bar with the largest list it can hold (50 profiles), beside the
// least that loading must do to its list: read it once and write it once. Loading also fills the
// combo and selects the stored profile (one more read and write of the list); it should stay
// within three times the bare read and write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "device_core/json_file.h"
#include "pages/device_profile_ui.h"
#include "pages/own_widgets.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace {

constexpr int kProfiles = kMaxProfiles;

constexpr wchar_t kSkin[] = LR"(<Window size="900,200"><VerticalLayout>
  <DeviceProfile name="bar"><Combo name="device_profile_combo"/><Edit name="device_profile_name_edit"/>
    <OptionGroupThis name="deng_Op_tab" group="op"/><OptionGroupThis name="key_Op_tab" group="op"/>
  </DeviceProfile>
</VerticalLayout></Window>)";

// A profile folder whose list holds kProfiles entries (the profile files are not read by loading).
class ListFolder {
 public:
  ListFolder() {
    Json::Value list;
    for (int i = 0; i < kProfiles; ++i) {
      Json::Value& entry = list["profilelist"][i];
      entry["profilename"] = "profile" + std::to_string(i + 1);
      entry["profileUUID"] = "2024_03_07_09_05_02_" + std::to_string(100 + i);
      entry["profileislink"] = 0;
      entry["profilelinkmame"] = "";
    }
    list["profileselect"] = kProfiles - 1;
    WriteJsonFile(ListPath(), list);
  }
  const std::wstring& Path() const { return m_folder.Path(); }
  std::wstring ListPath() const { return m_folder.Path() + L"ProfileList.ini"; }

 private:
  pellix::test::TempFolder m_folder;
};

void BM_ReadAndWriteList(benchmark::State& state) {
  ListFolder folder;
  for (auto _ : state) {
    Json::Value list = ReadJsonFile(folder.ListPath());
    benchmark::DoNotOptimize(WriteJsonFile(folder.ListPath(), list));
  }
}
BENCHMARK(BM_ReadAndWriteList)->Unit(benchmark::kMicrosecond);

void BM_LoadProfiles(benchmark::State& state) {
  pellix::test::DuiEnvironment env;
  RegisterOwnWidgets();
  RegisterProfileBar();
  ListFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<pellix::test::DuiHost>(kSkin);
    host->Open(900, 200);
    auto* bar = host->FindAs<CDeviceProfileUI>(L"bar");
    bar->SetDeviceKind(2);
    bar->SetProfilePaths(folder.Path(), folder.Path() + L"template.Json");
    state.ResumeTiming();
    bar->LoadProfiles();
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadProfiles)->Unit(benchmark::kMicrosecond);

}  // namespace
