// The about box on a fixture skin: the version line in the current language, the repaint after a
// language change, the results of its close buttons.
#include <gtest/gtest.h>

#include "app/about_wnd.h"
#include "app/tests/small_windows_test_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {
constexpr char kAboutSkin[] = R"(<Window size="800,572"><VerticalLayout>
  <Label name="software_ver_label" height="20"/><Label name="text_test" height="0" visible="false"/>
  <Button name="closebtn" height="20"/>
</VerticalLayout></Window>)";
}  // namespace

TEST(AboutWindow, TheVersionFollowsTheTranslatedWording) {
  MainWindowEnvironment env;
  env.Folder().Write(L"skin/AboutWnd.xml", kAboutSkin);
  env.Folder().Write(L"skin/lan_test.xml",
                     R"(<Language><Text id="software_rev_text" value="Firmware-Version "/></Language>)");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_test.xml"));
  CAboutWnd about;
  ASSERT_TRUE(OpenWindow(about, 800, 572));
  about.SetVersion(L"V0100");
  CPaintManagerUI* pm = ManagerOf(about.GetHWND());
  EXPECT_EQ(pm->FindControl(L"software_ver_label")->GetText(), L"Firmware-Version V0100");
  // A language change repaints the whole window.
  const int before = GetHeadlessBackend().PaintCount(about.GetHWND());
  EXPECT_EQ(::SendMessageW(about.GetHWND(), 3089, 0, 0), 0);
  DuiHost::Pump();
  EXPECT_GT(GetHeadlessBackend().PaintCount(about.GetHWND()), before);
}

TEST(AboutWindow, CloseAndTheSystemCloseEndTheWindowAlone) {
  MainWindowEnvironment env;
  env.Folder().Write(L"skin/AboutWnd.xml", kAboutSkin);
  for (const bool system : {true, false}) {
    CAboutWnd about;
    ASSERT_TRUE(OpenWindow(about, 800, 572));
    EXPECT_EQ(RunModal(about, [system](HWND h) { PostClose(h, system, L"closebtn"); }), 0u);
    EXPECT_TRUE(NoQuitPending());
  }
}
