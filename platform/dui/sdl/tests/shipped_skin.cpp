/*
 * Loads the skin found under the paint manager's instance path. The resource type and path are set
 * first, since res.xml and the language file are then named without a folder.
 */
#include "platform/dui/sdl/tests/shipped_skin.h"

#include "platform/dui/dxres.h"
#include "platform/dui/manager.h"
#include "platform/dui/resource.h"

namespace platform::dui::testing {

void LoadShippedSkinResources() {
  using namespace DuiLib;
  const CDuiString folder = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetResourceType(1);
  CPaintManagerUI::SetResourcePath((folder + L"skin/").GetData());
  CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
  CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
  IDirectXResouceManager::GetInstance()->LoadFontFile((folder + L"Font").GetData());
}

}  // namespace platform::dui::testing
