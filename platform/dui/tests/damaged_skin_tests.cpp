// A damaged skin: every built-in class with nonsense attribute values is built, laid out,
// painted and used without a crash.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

// Builds each of the 25 classes with each of the 7 attribute sets, 175 windows in all. Beyond
// opening and finding the control there are no expectations: the test passes by reaching its end.
TEST(DamagedSkin, NonsenseAttributesOnEveryClassAreSurvived) {
  const wchar_t* classes[] = {L"Control", L"Container", L"VerticalLayout", L"HorizontalLayout", L"TabLayout",
                              L"ChildLayout", L"Label", L"Text", L"Button", L"Option", L"CheckBox", L"Edit",
                              L"RichEdit", L"Combo", L"List", L"ListEx", L"ListHeader", L"ListHeaderItem",
                              L"ListLabelElement", L"ListTextElement", L"ListContainerElement", L"Slider",
                              L"Progress", L"ColorPalette", L"ScrollBar"};
  // Each row mixes values that are wrong in different ways: negative sizes, numbers too large for
  // int, a minimum above the maximum, unfinished lists and quotes, bad colours, and printf
  // specifiers as text.
  const wchar_t* attributes[] = {
      LR"(width="-50" height="-99999999999" padding="-5,a,," min="10" max="10" value="99" step="0")",
      LR"(inset="-100,-100,-100,-100" childpadding="-7" textpadding="-9,-9,-9,-9" font="-3" itemfont="99")",
      LR"(bkimage="file='x.png' source='5,5,-1,-1' corner='-3,-3,9999,9999' dest='9,9,-9,-9'" foreimage="file='" normalimage="res=''")",
      LR"(float="true" pos="-10,-10,-20,-20" bordersize="-2" borderround="-4,-4" selectedid="99" hsb="true" vsb="true")",
      LR"(min="5" max="-5" value="-99999" maxchar="-1" numberonly="true" thumbsize="-4,-4" palletheight="-1" barheight="99999")",
      LR"(width="2147483647" height="2147483647" minwidth="-1" maxwidth="-1" minheight="9999" maxheight="1" colors="#" text="%s%n%d")",
      LR"(dropboxsize="-5,-5" itemtextcolor="#GG" bkcolor="#" bkcolor2="#FFFFFFFFFFFFFFFF" scrollstepsize="-1" range="-1,-1")",
  };
  for (const wchar_t* cls : classes) {
    for (const wchar_t* attrs : attributes) {
      // The class also contains itself with the same attributes, plus a list element, so bad
      // values meet nested layout and classes that do not expect such children.
      std::wstring skin = std::wstring(L"<Window size=\"-3,-3\"><VerticalLayout name=\"root\"><") + cls +
                          L" name=\"probe\" " + attrs + L"><" + cls + L" " + attrs + L"/><ListLabelElement text=\"x\"/></" +
                          cls + L"><Control/></VerticalLayout></Window>";
      // An assertion below ends the whole test at its first failure; the trace then names the skin
      // that caused it.
      SCOPED_TRACE(skin);
      // Environment and window are new for each skin, so one case's state does not carry into the
      // next.
      DuiEnvironment env;
      DuiHost host(skin);
      ASSERT_TRUE(host.Open(200, 150));
      CControlUI* probe = host.Find(L"probe");
      ASSERT_NE(probe, nullptr);
      host.Click(probe);
      host.DoubleClick(DuiHost::Center(probe));
      host.Wheel(DuiHost::Center(probe), -WHEEL_DELTA);
      host.Wheel(DuiHost::Center(probe), WHEEL_DELTA);
      for (UINT vk : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR, VK_RETURN, VK_BACK, VK_DELETE}) {
        host.KeyDown(vk);
        host.KeyUp(vk);
      }
      host.Type(L"12a");
      host.MouseMove({1, 1});
      host.Repaint();
      env.Advance(1000);
      host.Pump();
    }
  }
}
