// The helper program of the kill test (e2e_profiles_test.cpp): it saves profiles without end
// through the program's own code, until it is killed. A profile bar (headless) over the folder's
// "ProfileList.ini" selects and renames profile i (the list written, the profile file rewritten
// with its new name), then the device's section of that profile is saved (the profile file
// rewritten once more): the paths a user's clicks and a device's SaveProfile take.
//
// The folder (ending in "/") and the template profile come in the environment:
// PELLIX_E2E_PROFILES and PELLIX_E2E_TEMPLATE.
// Every section it saves is {"Seq": k, "Pad": PadOf(k)} (e2e_profile_file.h), k counting on from
// the highest Seq the files hold, so a file read after a kill shows whether it is whole.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <json/value.h>

#include "device_core/json_file.h"
#include "device_core/profile_data.h"
#include "pages/device_profile_ui.h"
#include "pages/own_widgets.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_profile_file.h"
#include "tests/support/dui_support.h"

int main() {
  const char* folderText = std::getenv("PELLIX_E2E_PROFILES");
  const char* templateText = std::getenv("PELLIX_E2E_TEMPLATE");
  if (folderText == nullptr || templateText == nullptr) {
    std::fprintf(stderr, "PELLIX_E2E_PROFILES and PELLIX_E2E_TEMPLATE name the folder and the template\n");
    return 2;
  }
  const std::wstring folder = platform::FromUtf8(folderText);
  const std::wstring templatePath = platform::FromUtf8(templateText);

  pellix::test::DuiEnvironment environment;
  RegisterOwnWidgets();
  RegisterProfileBar();
  pellix::test::DuiHost host(L"<Window size=\"600,60\"><VerticalLayout>" + pellix::e2e::kProfileBarXml +
                             L"</VerticalLayout></Window>");
  if (!host.Open(600, 60)) return 3;
  auto* bar = host.FindAs<CDeviceProfileUI>(L"bar");
  if (bar == nullptr) return 4;
  bar->SetDeviceKind(1);
  bar->SetProfilePaths(folder.c_str(), templatePath.c_str());
  bar->LoadProfiles();
  const int count = bar->GetProfileCount();
  if (count <= 0) return 5;

  std::vector<std::wstring> paths;
  long long next = 0;
  for (int i = 0; i < count; ++i) {
    paths.push_back(bar->GetProfilePath(i).str());
    const Json::Value seq = ReadJsonFile(paths.back())["Device"][0]["Seq"];
    if (seq.isIntegral()) next = std::max<long long>(next, seq.asInt64() + 1);
  }
  CBasicProfiledata profile;
  profile.SetDefaultProfilePath(templatePath);
  profile.SetDeviceIndex(0);
  std::fprintf(stderr, "saving from %lld over %d profiles\n", next, count);
  for (long long k = next;; ++k) {
    const int i = static_cast<int>(k % count);
    bar->SelectProfile(i, false);
    bar->RenameSelectedProfile(platform::FromUtf8(pellix::e2e::NameOf(i, k)).c_str());
    if (profile.SaveSection(pellix::e2e::SectionOf(k), paths[static_cast<std::size_t>(i)]) != 0) return 6;
  }
}
