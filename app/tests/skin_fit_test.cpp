// The shipped skin against the fonts the main window runs with. The window puts its own font
// table in place of the skin's when it applies the language, so a "font" id in a layout means
// the table's size: the main layout's font list has to be that table, and a fixed label (a key
// of the key pictures, a device tab's name) has to fit its control at that size, measured with
// the renderer and the faces the program draws with.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "platform/dui/cairo/cairo_fonts.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/manager.h"
#include "platform/win/win.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

const fs::path kSkin = fs::path(PELLIX_RESOURCES_DIR) / "skin";

// The program's fonts in place (shared fonts of the layer, as the window adds them).
class SkinFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMainWnd window;
    window.ApplyLanguageFonts(L"Arial Unicode MS");
    ASSERT_TRUE(platform::dui::CFontLibrary::Instance().AddFontFolder(platform::ToUtf8(platform::ProgramFolder()) + "Font"));
    ASSERT_TRUE(m_renderer.Resize(4, 4));
  }
  void TearDown() override { m_pm.RemoveAllFonts(true); }

  // The single-line size of text in the program's font id.
  SIZE Measure(const std::wstring& text, int font) {
    return m_renderer.MeasureText(text, m_pm.GetFontSpec(font), DT_SINGLELINE, 0);
  }

  pellix::test::DuiEnvironment m_dui;
  CPaintManagerUI m_pm;  // no fonts of its own: it sees the shared ones
  platform::dui::CCairoRenderer m_renderer;
};

int IntAttr(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_int(); }

TEST_F(SkinFitTest, TheMainLayoutsFontListIsTheTableTheWindowRunsWith) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((kSkin / "main.xml").c_str()));
  int listed = 0;
  for (const pugi::xml_node& f : doc.child("Window").children("Font")) {
    const pugi::xml_attribute id = f.attribute("id");
    const TFontInfo* runs = id ? m_pm.GetFontInfo(id.as_int()) : &m_pm.GetDefaultFontInfo();
    const std::string what = id ? "font " + std::string(id.value()) : "the default font";
    ASSERT_NE(runs, nullptr) << what << " is not in the window's table";
    EXPECT_EQ(runs->iSize, IntAttr(f, "size")) << what;
    EXPECT_EQ(runs->bBold, f.attribute("bold").as_bool()) << what;
    EXPECT_EQ(runs->bUnderline, f.attribute("underline").as_bool()) << what;
    ++listed;
  }
  // Every id of the table and the default.
  EXPECT_EQ(listed, static_cast<int>(m_pm.GetCustomFontCount(true)) + 1);
}

TEST_F(SkinFitTest, FixedLabelsOfTheMainWindowsLayoutsFitTheirControls) {
  // Every control with a text, a font and a box of its own ("pos", or width and height).
  std::vector<fs::path> layouts{kSkin / "main.xml"};
  for (const char* folder : {"XML/CustomControlXML", "XML/DeviceXml"})
    for (const auto& entry : fs::directory_iterator(kSkin / folder)) layouts.push_back(entry.path());
  // Texts of controls that take them from the language file, in English.
  pugi::xml_document language;
  ASSERT_TRUE(language.load_file((kSkin.parent_path() / "lan_en.xml").c_str()));
  auto shown = [&](const pugi::xml_node& n) -> std::string {
    const char* text = n.attribute("text").value();
    if (!n.attribute("resourcetext").as_bool(true)) return text;
    const pugi::xml_node entry = language.child("Language").find_child_by_attribute("Text", "id", text);
    return entry ? entry.attribute("value").value() : text;
  };
  int checked = 0;
  for (const fs::path& layout : layouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(layout.c_str())) << layout;
    for (const pugi::xpath_node& x : doc.select_nodes("//*[@text and @font]")) {
      const pugi::xml_node n = x.node();
      const std::string text = shown(n);
      if (text.empty()) continue;
      int w = IntAttr(n, "width"), h = IntAttr(n, "height");
      if (n.attribute("pos")) {
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(n.attribute("pos").value(), "%d,%d,%d,%d", &l, &t, &r, &b), 4);
        w = r - l;
        h = b - t;
      }
      if (w <= 0 || h <= 0) continue;
      const SIZE size = Measure(platform::FromUtf8(text), IntAttr(n, "font"));
      const int border = 2 * IntAttr(n, "bordersize");
      SCOPED_TRACE(layout.filename().string() + ": " + n.attribute("name").value() + " '" + text +
                   "' in font " + n.attribute("font").value());
      EXPECT_LE(size.cx, w - border);
      EXPECT_LE(size.cy, h);
      ++checked;
    }
  }
  EXPECT_GT(checked, 200);  // the key pictures are among them
}

TEST_F(SkinFitTest, TheDeviceTabShowsEachDeviceNameWhole) {
  // The tab's name label takes the width of its column; the names are those the tabs are given.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((kSkin / "XML/CustomControlXML/DeviceOption.xml").c_str()));
  const pugi::xml_node label = doc.select_node("//Label[@name='device_select_name']").node();
  ASSERT_TRUE(label);
  const int width = IntAttr(label.parent(), "width");
  const int height = IntAttr(label, "height");
  ASSERT_GT(width, 0);
  for (const wchar_t* name : {L"mouse", L"keyboard", L"MousePad", L"HD"}) {
    const SIZE size = Measure(name, IntAttr(label, "font"));
    EXPECT_LE(size.cx, width) << platform::ToUtf8(name);
    EXPECT_LE(size.cy, height) << platform::ToUtf8(name);
  }
}

}  // namespace
