// The shipped skin against the fonts the main window runs with. The window puts its own font
// table in place of the skin's when it applies the language, so a "font" id in a layout means
// the table's size: the main layout's font list has to be that table, and a fixed label (a key
// of the key pictures, a device tab's name) has to fit its control at that size, measured with
// the renderer and the faces the program draws with.
//
// Then the whole skin as the program lays it out at the window's design size (800 x 572): the
// main window with and without devices, every device page in every operation tab, every tab of
// every tab layout in it, the lighting page in every light mode and the controls that only show
// on demand, and every small window. Each named control (and each text) must lie inside the
// window and inside every container above it, or inside a container that scrolls to it; none may
// cover another; each text must fit its control.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/about_wnd.h"
#include "app/color_select_wnd.h"
#include "app/control_classes.h"
#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "app/music_wnd.h"
#include "app/registered_messages.h"
#include "app/set_wnd.h"
#include "app/skin_frame.h"
#include "app/update_record.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/json_file.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/light_control_ui.h"
#include "pages/msg_progress_wnd.h"
#include "pages/msg_wnd.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/dui/cairo/cairo_fonts.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/dui.h"
#include "platform/dui/headless.h"
#include "platform/dui/manager.h"
#include "platform/dui/render.h"
#include "platform/win/win.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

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
      const int border = 2 * IntAttr(n, "bordersize");
      // A text that wraps needs its lines' height; one that does not, its width.
      const bool wraps = n.attribute("wordbreak").as_bool();
      const SIZE size = wraps ? m_renderer.MeasureText(platform::FromUtf8(text), m_pm.GetFontSpec(IntAttr(n, "font")),
                                                       DT_WORDBREAK, w - border)
                              : Measure(platform::FromUtf8(text), IntAttr(n, "font"));
      SCOPED_TRACE(layout.filename().string() + ": " + n.attribute("name").value() + " '" + text +
                   "' in font " + n.attribute("font").value());
      if (!wraps) {
        EXPECT_LE(size.cx, w - border);
      }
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

// --- The skin as the program lays it out.

std::string Narrow(const CDuiString& text) { return platform::ToUtf8(text.str()); }

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A control the user works with or reads, not an area that holds others (combos and lists hold
// their items but are worked with as one).
bool IsLeaf(CControlUI* c) {
  return c->GetInterface(_T("IContainer")) == nullptr || c->GetInterface(_T("Combo")) != nullptr ||
         c->GetInterface(_T("List")) != nullptr;
}

// An area the user scrolls through (its bar is worked with even where no item shows).
bool Scrolls(CControlUI* c) {
  auto* box = dynamic_cast<CContainerUI*>(c);
  return box != nullptr && (box->GetVerticalScrollBar() != nullptr || box->GetHorizontalScrollBar() != nullptr);
}

bool IsAncestor(CControlUI* ancestor, CControlUI* c) {
  for (CControlUI* p = c->GetParent(); p != nullptr; p = p->GetParent())
    if (p == ancestor) return true;
  return false;
}

// The texts a control draws: labels, buttons, options and check boxes (not edits, whose text is
// the user's, nor sliders and bars).
CLabelUI* TextControl(CControlUI* c) {
  if (c->GetInterface(_T("Edit")) != nullptr || c->GetInterface(_T("Progress")) != nullptr) return nullptr;
  return static_cast<CLabelUI*>(c->GetInterface(_T("Label")));
}

// Calls visit on each shown control below c (c too), not into combos (their items drop down).
void ForEachShown(CControlUI* c, const std::function<void(CControlUI*)>& visit) {
  if (!c->IsVisible() || c->GetInterface(_T("Combo")) != nullptr) return;
  visit(c);
  auto* container = static_cast<IContainerUI*>(c->GetInterface(_T("IContainer")));
  for (int i = 0; container != nullptr && i < container->GetCount(); ++i) ForEachShown(container->GetItemAt(i), visit);
}

// A window's tree as laid out now, against the rules of the file's head. Each finding is kept
// once, with the first situation it was seen in.
class LayoutCheck {
 public:
  // Every named control and every text: inside, reachable, its text whole; the leaves among them
  // also not covering each other.
  explicit LayoutCheck(platform::dui::CCairoRenderer& measure) : m_measure(measure) {}

  // Places that another window takes over the one checked (client coordinates, with what takes
  // them): no leaf and no scrolling area may lie there, even in part. Empty: none.
  struct Taken {
    RECT place;
    std::string by;
  };
  void SetTaken(std::vector<Taken> taken) { m_taken = std::move(taken); }

  void Check(CControlUI* root, const RECT& client, const std::string& state) {
    std::vector<CControlUI*> all;
    ForEachShown(root, [&](CControlUI* c) { all.push_back(c); });
    struct Item {
      CControlUI* control;
      RECT shown;
      std::string label;
    };
    std::vector<Item> items;  // the leaves: no two may cover each other
    for (CControlUI* c : all) {
      if (c == root) continue;
      CLabelUI* text = TextControl(c);
      const bool hasText = text != nullptr && !text->GetText().IsEmpty();
      if (c->GetName().IsEmpty() && !hasText) continue;  // a spacer or a plain layout
      ++m_checked;
      const std::string label = Label(c);
      RECT shown{};
      std::string why;
      if (!Reachable(c, client, &shown, &why)) {
        Add(label + " " + why, state);
        continue;
      }
      if (hasText) CheckText(text, label, state);
      if (IsLeaf(c)) items.push_back({c, shown, label});
      if (IsLeaf(c) || Scrolls(c)) {
        for (const Taken& t : m_taken)
          if (!Empty(Intersection(shown, t.place)))
            Add(label + " " + RectText(shown) + " lies under " + t.by + " " + RectText(t.place), state);
      }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        const Item& a = items[i];
        const Item& b = items[j];
        if (IsAncestor(a.control, b.control) || IsAncestor(b.control, a.control)) continue;
        if (Empty(Intersection(a.shown, b.shown))) continue;
        Add(a.label + " " + RectText(a.shown) + " and " + b.label + " " + RectText(b.shown) + " cover each other",
            state);
      }
    }
  }

  const std::map<std::string, std::string>& Findings() const { return m_findings; }
  int Checked() const { return m_checked; }

  std::string Report(std::size_t most = 300) const {
    std::string out;
    std::size_t n = 0;
    for (const auto& [finding, state] : m_findings) {
      if (n++ == most) {
        out += "... and " + std::to_string(m_findings.size() - most) + " more\n";
        break;
      }
      out += "  " + finding + "   [" + state + "]\n";
    }
    return out;
  }

 private:
  static std::string Label(CControlUI* c) {
    std::string label = c->GetName().IsEmpty() ? Narrow(c->GetClass()) : "'" + Narrow(c->GetName()) + "'";
    if (c->GetName().IsEmpty()) {
      label += " \"" + Narrow(c->GetText()) + "\"";
      for (CControlUI* p = c->GetParent(); p != nullptr; p = p->GetParent()) {
        if (p->GetName().IsEmpty()) continue;
        label += " in '" + Narrow(p->GetName()) + "'";
        break;
      }
    }
    return label;
  }

  // Inside the window and inside each container above it; a container that scrolls along an axis
  // needs the control only inside its content there (and a leaf no larger than its view), and
  // shows the containers above it its view. shown: the part on screen now.
  static bool Reachable(CControlUI* c, const RECT& client, RECT* shown, std::string* why) {
    RECT s = c->GetPos();
    *shown = s;
    if (Empty(s)) {
      *why = "has no room " + RectText(s);
      return false;
    }
    for (CControlUI* a = c->GetParent(); a != nullptr; a = a->GetParent()) {
      const RECT ar = a->GetPos();
      *shown = Intersection(*shown, ar);
      auto* box = dynamic_cast<CContainerUI*>(a);
      const std::string where = a->GetName().IsEmpty() ? Narrow(a->GetClass()) : "'" + Narrow(a->GetName()) + "'";
      for (const bool vertical : {true, false}) {
        CScrollBarUI* bar = box == nullptr ? nullptr
                                           : (vertical ? box->GetVerticalScrollBar() : box->GetHorizontalScrollBar());
        LONG& lo = vertical ? s.top : s.left;
        LONG& hi = vertical ? s.bottom : s.right;
        const LONG alo = vertical ? ar.top : ar.left;
        const LONG ahi = vertical ? ar.bottom : ar.right;
        if (bar != nullptr && bar->IsVisible()) {
          const RECT inset = box->GetInset();
          const LONG view = (ahi - alo) - (vertical ? inset.top + inset.bottom : inset.left + inset.right);
          const LONG first = alo + (vertical ? inset.top - box->GetScrollPos().cy : inset.left - box->GetScrollPos().cx);
          const LONG last = first + view + (vertical ? box->GetScrollRange().cy : box->GetScrollRange().cx);
          if (lo < first || hi > last) {
            *why = RectText(c->GetPos()) + " lies beyond what " + where + " scrolls to";
            return false;
          }
          if (hi - lo > view && IsLeaf(c)) {
            *why = RectText(c->GetPos()) + " is larger than the view of " + where;
            return false;
          }
          lo = alo;
          hi = ahi;
        } else if (lo < alo || hi > ahi) {
          *why = RectText(c->GetPos()) + " lies outside " + where + " " + RectText(ar);
          return false;
        }
      }
    }
    if (s.left < client.left || s.top < client.top || s.right > client.right || s.bottom > client.bottom) {
      *why = RectText(c->GetPos()) + " lies outside the window " + RectText(client);
      return false;
    }
    *shown = Intersection(*shown, client);
    return true;
  }

  void CheckText(CLabelUI* c, const std::string& label, const std::string& state) {
    std::wstring text = c->GetText().str();
    if (c->IsShowHtml()) text = CRenderEngine::StripHtml(text.c_str()).str();
    const RECT r = c->GetPos();
    const RECT pad = c->GetTextPadding();
    const int w = (r.right - r.left) - pad.left - pad.right;
    const int h = (r.bottom - r.top) - pad.top - pad.bottom;
    const FontSpec font = c->GetManager()->GetFontSpec(c->GetFont());
    const UINT style = c->GetTextStyle();
    const bool wraps = (style & DT_WORDBREAK) != 0 && (style & DT_SINGLELINE) == 0;
    const SIZE size = wraps ? m_measure.MeasureText(text, font, DT_WORDBREAK, std::max(w, 1))
                            : m_measure.MeasureText(text, font, DT_SINGLELINE, 0);
    if ((!wraps && size.cx > w) || size.cy > h) {
      Add(label + " cannot show \"" + platform::ToUtf8(text) + "\": it needs " + std::to_string(size.cx) + " x " +
              std::to_string(size.cy) + ", it has " + std::to_string(w) + " x " + std::to_string(h),
          state);
    }
  }

  void Add(const std::string& finding, const std::string& state) { m_findings.emplace(finding, state); }

  platform::dui::CCairoRenderer& m_measure;
  std::vector<Taken> m_taken;
  std::map<std::string, std::string> m_findings;
  int m_checked = 0;
};

// The program's set-up with the source skin: resources/ as the program folder (skin, texts,
// default data), the fonts beside the test, user folders of the test's own, no devices.
class ShippedSkinLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring fonts = platform::ProgramFolder() + L"Font";
    m_environment = std::make_unique<pellix::test::MainWindowEnvironment>();
    platform::SetProgramFolderForTesting(platform::FromUtf8(PELLIX_RESOURCES_DIR "/"));
    CPaintManagerUI::SetResourcePath((platform::ProgramFolder() + L"skin/").c_str());
    CResourceManager::GetInstance()->LoadResource(_T("res.xml"), nullptr);
    CResourceManager::GetInstance()->LoadLanguage(_T("lan_en.xml"));
    RegisterControlClasses();
    ASSERT_TRUE(platform::dui::CFontLibrary::Instance().AddFontFolder(platform::ToUtf8(fonts)));
    ASSERT_TRUE(m_renderer.Resize(4, 4));
  }
  void TearDown() override { m_environment.reset(); }

  // The window's tree laid out at its client size.
  static void LayOut(CPaintManagerUI& pm, const RECT& client) {
    pellix::test::DuiHost::Pump();
    if (CControlUI* root = pm.GetRoot()) root->SetPos(client, false);
  }
  void CheckNow(CPaintManagerUI& pm, const RECT& client, const std::string& state) {
    LayOut(pm, client);
    m_check.Check(pm.GetRoot(), client, state);
  }
  // Every tab of every shown tab layout below root, one after the other (the others as they
  // are), but those that the program itself switches (names in skip).
  void CheckEveryTab(CPaintManagerUI& pm, const RECT& client, CControlUI* root, const std::string& state,
                     const std::set<std::wstring>& skip = {}) {
    LayOut(pm, client);
    std::vector<CTabLayoutUI*> tabs;
    ForEachShown(root, [&](CControlUI* c) {
      if (auto* t = static_cast<CTabLayoutUI*>(c->GetInterface(_T("TabLayout")));
          t != nullptr && skip.count(c->GetName().str()) == 0)
        tabs.push_back(t);
    });
    for (CTabLayoutUI* t : tabs) {
      const int was = t->GetCurSel();
      for (int i = 0; i < t->GetCount(); ++i) {
        if (i == was) continue;
        t->SelectItem(i);
        CheckNow(pm, client, state + ", tab " + std::to_string(i) + " of '" + Narrow(t->GetName()) + "'");
      }
      t->SelectItem(was);
    }
  }
  // Each named control that its layout hides, shown by itself: the on-demand controls that no
  // list above names. Not a tab layout's page (its tabs are visited), not a hidden label that
  // only translates texts, not one of a pair that takes the other's place (names in alternates).
  void CheckEachHiddenShown(CPaintManagerUI& pm, const RECT& client, CControlUI* root, const std::string& state,
                            const std::set<std::wstring>& alternates = {}) {
    LayOut(pm, client);
    std::vector<CControlUI*> hidden;
    ForEachShown(root, [&](CControlUI* c) {
      auto* container = static_cast<IContainerUI*>(c->GetInterface(_T("IContainer")));
      if (container == nullptr || c->GetInterface(_T("TabLayout")) != nullptr) return;
      for (int i = 0; i < container->GetCount(); ++i) {
        CControlUI* child = container->GetItemAt(i);
        const std::wstring name = child->GetName().str();
        if (!child->IsOwnVisible() && !name.empty() && name != L"text_test" && name != L"str_test" &&
            alternates.count(name) == 0)
          hidden.push_back(child);
      }
    });
    for (CControlUI* c : hidden) {
      c->SetVisible(true);
      CheckNow(pm, client, state + " with '" + Narrow(c->GetName()) + "' shown");
      c->SetVisible(false);
    }
  }
  void ExpectNoFinding() {
    EXPECT_TRUE(m_check.Findings().empty()) << m_check.Findings().size() << " findings:\n" << m_check.Report();
  }

  test_support::ScopedEmulatedBus m_bus;  // no devices plugged
  std::unique_ptr<pellix::test::MainWindowEnvironment> m_environment;
  platform::dui::CCairoRenderer m_renderer;
  LayoutCheck m_check{m_renderer};
};

// The main window as the program creates it, at its design size.
class MainWindowLayoutTest : public ShippedSkinLayoutTest {
 protected:
  void SetUp() override {
    ShippedSkinLayoutTest::SetUp();
    m_window = std::make_unique<CMainWnd>();
    ASSERT_NE(m_window->Create(nullptr, kProductName, WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight), nullptr);
    pellix::test::DuiHost::Pump();
    ASSERT_NE(m_window->GetPaintManager()->GetRoot(), nullptr);
  }
  void TearDown() override {
    if (m_window) {
      if (::IsWindow(m_window->GetHWND())) ::DestroyWindow(m_window->GetHWND());
      pellix::test::DuiHost::Pump();
      m_window.reset();
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
    ShippedSkinLayoutTest::TearDown();
  }
  CPaintManagerUI& Pm() { return *m_window->GetPaintManager(); }
  void Check(const std::string& state) { CheckNow(Pm(), kClient, state); }
  // The pad's and the headset's tabs beside the mouse's and the keyboard's that the window makes
  // at its start: the strip of the four tabs, in that order.
  CContainerUI* FourTabs() {
    CMainWnd& w = *m_window;
    EXPECT_EQ(w.CreateMousePadTab(8, 0), 1);
    EXPECT_EQ(w.CreateHeadsetTab(10, 0), 1);
    auto* strip = dynamic_cast<CContainerUI*>(Pm().FindControl(_T("device_select_layout")));
    EXPECT_TRUE(strip != nullptr && strip->GetCount() == 4);
    return strip != nullptr && strip->GetCount() == 4 ? strip : nullptr;
  }

  // The device object of that class among the four tabs; null when none is.
  template <class Device>
  Device* DeviceOfKind() {
    CContainerUI* strip = FourTabs();
    for (int t = 0; strip != nullptr && t < strip->GetCount(); ++t)
      if (auto* tab = dynamic_cast<CDeviceOptionUI*>(strip->GetItemAt(t)))
        if (auto* device = dynamic_cast<Device*>(tab->GetDevice())) return device;
    return nullptr;
  }
  // Where the keyboard's screen editor sits over the window (client coordinates): created and
  // placed beside the main window as the keyboard does it, on a work area of at most 1500 x 960
  // and on a larger one.
  std::vector<LayoutCheck::Taken> ScreenEditorPlaces() {
    std::vector<LayoutCheck::Taken> places;
    RECT main{};
    ::GetWindowRect(m_window->GetHWND(), &main);
    for (const SIZE screen : {SIZE{1366, 768}, SIZE{1920, 1080}}) {
      GetHeadlessBackend().SetScreenSize(screen.cx, screen.cy);
      auto editor = std::make_unique<ScreenWnd>();
      editor->m_columns = kScreenMaxColumns;
      editor->m_rows = kScreenMaxRows;
      if (editor->Create(m_window->GetHWND(), L"ScreenWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 0, 0,
                         2 * kScreenMaxColumns, 2 * kScreenMaxRows) == nullptr) {
        ADD_FAILURE() << "no screen editor";
        continue;
      }
      editor->PlaceNear(main.left, main.top, main.right, main.bottom);
      RECT at{};
      ::GetWindowRect(editor->GetHWND(), &at);
      ::DestroyWindow(editor->GetHWND());
      pellix::test::DuiHost::Pump();
      const RECT client{at.left - main.left, at.top - main.top, at.right - main.left, at.bottom - main.top};
      places.push_back({client, "the screen editor on a " + std::to_string(screen.cx) + " x " +
                                std::to_string(screen.cy) + " screen"});
    }
    GetHeadlessBackend().SetScreenSize(1920, 1080);
    return places;
  }
  // Frame views of the largest screen in the keyboard's frame list, as the keyboard makes them.
  static void AddLargestFrames(CContainerUI* list) {
    ASSERT_NE(list, nullptr);
    for (int i = list->GetCount(); i < 3; ++i) {
      auto* view = new CScreenViewControlUI;
      view->SetName((L"frame_option_" + std::to_wstring(i)).c_str());
      view->SetFixedWidth(kScreenMaxColumns);
      view->SetFixedHeight(kScreenMaxRows);
      view->SetPadding(RECT{0, 0, 3, 0});
      list->Add(view);
    }
  }

  static constexpr int kWidth = 800;
  static constexpr int kHeight = 572;
  static constexpr RECT kClient{0, 0, kWidth, kHeight};
  std::unique_ptr<CMainWnd> m_window;
};

// The controls that a page shows only on demand (a key picked, a macro recorded, the profile
// menu open, the keyboard's link error), all at once: name, shown. Those not on the page are
// skipped.
const std::vector<std::pair<const wchar_t*, bool>> kOnDemand = {
    {L"profile_menu_layout", true},  {L"keyset_layout", true},       {L"keyset_macro_cycle_layout", true},
    {L"macro_btn_starredio", false}, {L"macro_btn_stopredio", true}, {L"24g_device_Linkerror", true},
};

// The function page of each operation tab.
const std::vector<std::pair<const wchar_t*, int>> kOperationTabs = {
    {L"deng_Op_tab", 1},       {L"key_Op_tab", 2},   {L"macro_Op_tab", 3},        {L"system_Op_tab", 4},
    {L"cursor_Op_tab", 5},     {L"6533_voice_Op_tab", 6}, {L"magic_Op_tab", 7}, {L"Virtual7.1_Op_tab", 8},
    {L"screen_Op_tab", 9},
};

// The check itself, on small windows that each hold one fault, and on sound ones.
struct LayoutCase {
  const char* name;
  const char* body;      // the window's root element
  const char* finding;   // a part of the one finding, or null for none
  RECT taken{};          // a place another window takes, or empty for none
};

const LayoutCase kLayoutCases[] = {
    {"PushedBeyondItsRow",
     R"(<HorizontalLayout><Button name="a" width="150"/><Button name="b" width="100"/></HorizontalLayout>)",
     "'b' (150,0,250,100) lies outside"},
    {"BelowTheWindow", R"(<VerticalLayout><Control height="80"/><Button name="low" height="40"/></VerticalLayout>)",
     "'low' (0,80,200,120) lies outside"},
    {"SqueezedToNothing", R"(<HorizontalLayout><Control width="200"/><Option name="squeezed"/></HorizontalLayout>)",
     "'squeezed' has no room"},
    {"Covered",
     R"(<Container><Button name="under" float="true" pos="10,10,60,40"/><Button name="over" float="true" pos="50,20,90,50"/></Container>)",
     "'under' (10,10,60,40) and 'over' (50,20,90,50) cover each other"},
    {"TextCut", R"(<VerticalLayout><Label text="A caption much too long for its place" width="60" height="20"/></VerticalLayout>)",
     "LabelUI \"A caption much too long for its place\" cannot show"},
    {"WrappedTextTooTall",
     R"(<VerticalLayout><Text name="wrapped" text="one two three four five six seven eight nine ten" width="60" height="20"/></VerticalLayout>)",
     "'wrapped' cannot show"},
    {"TallerThanItsScrollingView",
     R"(<VerticalLayout vscrollbar="true"><Button name="tall" height="150"/></VerticalLayout>)",
     "'tall' (0,0,190,150) is larger than the view"},
    {"SoundRows",
     R"(<VerticalLayout childpadding="4"><HorizontalLayout height="30"><Label text="Name" width="60"/><Edit name="e" width="100"/></HorizontalLayout><Button name="ok" text="OK" height="30"/></VerticalLayout>)",
     nullptr},
    {"FloatOverTheEmptyPartOfAnArea",
     R"(<Container><HorizontalLayout name="area" float="true" pos="0,0,200,40"><Button name="left" width="80"/></HorizontalLayout><Label name="note" text="Note" float="true" pos="120,10,190,30"/></Container>)",
     nullptr},
    {"UnderAnotherWindow",
     R"(<HorizontalLayout><Button name="beside" width="100"/><Button name="under" width="60"/></HorizontalLayout>)",
     "'under' (100,0,160,100) lies under the other window (150,20,200,80)", RECT{150, 20, 200, 80}},
    {"ScrollingAreaReachingUnderAnotherWindow",
     R"(<HorizontalLayout><VerticalLayout name="list" vscrollbar="true" width="160"><Button name="item" width="80" height="40"/></VerticalLayout></HorizontalLayout>)",
     "'list' (0,0,160,100) lies under the other window", RECT{150, 20, 200, 80}},
    {"BesideAnotherWindow",
     R"(<HorizontalLayout><Button name="beside" width="100"/><Label text="Note" width="40"/></HorizontalLayout>)",
     nullptr, RECT{150, 0, 200, 100}},
    {"ReachedByScrolling",
     R"(<VerticalLayout vscrollbar="true"><Button name="b1" height="40"/><Button name="b2" height="40"/><Button name="b3" height="40"/><Button name="b4" height="40"/></VerticalLayout>)",
     nullptr},
};

class LayoutCheckTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  pellix::test::DuiEnvironment m_dui;
};

TEST_P(LayoutCheckTest, FindsTheFaultOfTheCase) {
  const LayoutCase& c = GetParam();
  pellix::test::DuiHost host(platform::FromUtf8(std::string("<Window size=\"200,100\">") + c.body + "</Window>"));
  ASSERT_TRUE(host.Open(200, 100));
  platform::dui::CCairoRenderer renderer;
  ASSERT_TRUE(renderer.Resize(4, 4));
  LayoutCheck check(renderer);
  if (!Empty(c.taken)) check.SetTaken({{c.taken, "the other window"}});
  const RECT client{0, 0, 200, 100};
  host.Manager().GetRoot()->SetPos(client, false);
  check.Check(host.Manager().GetRoot(), client, c.name);
  EXPECT_GT(check.Checked(), 0);
  if (c.finding == nullptr) {
    EXPECT_TRUE(check.Findings().empty()) << check.Report();
  } else {
    ASSERT_EQ(check.Findings().size(), 1u) << check.Report();
    EXPECT_NE(check.Findings().begin()->first.find(c.finding), std::string::npos) << check.Report();
  }
}

INSTANTIATE_TEST_SUITE_P(Skin, LayoutCheckTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowLayoutTest, TheMainWindowShowsWholeWithoutDevicesAndWithFour) {
  Check("no device");
  CContainerUI* strip = FourTabs();
  ASSERT_NE(strip, nullptr);
  for (int t = strip->GetCount() - 1; t >= 0; --t) m_window->ShowDeviceTab(t, true, t == 0);
  Check("four devices");
  // Light synchronisation offered on every tab, and the battery display with all its parts.
  for (int t = 0; t < strip->GetCount(); ++t)
    if (auto* tab = dynamic_cast<CDeviceOptionUI*>(strip->GetItemAt(t))) tab->ShowSynchroOption(true);
  const std::vector<CControlUI*> powers = Pm().FindSubControlsByClass(Pm().GetRoot(), _T("MpDevicePower"));
  EXPECT_EQ(powers.size(), 4u);
  for (CControlUI* power : powers) {
    for (const wchar_t* name : {L"device_power_Layout", L"device_wuxian_logo", L"device_phone_type"})
      if (CControlUI* c = Pm().FindSubControlByName(power, name)) c->SetVisible(true);
    if (CControlUI* c = Pm().FindSubControlByName(power, L"device_power_value")) c->SetText(L"100%");
  }
  Check("four devices, synchronised, on battery");
  // The page area's alternatives: the pages or the panel shown without a device.
  CheckEachHiddenShown(Pm(), kClient, Pm().GetRoot(), "four devices", {L"No_device_Link", L"device_switch"});
  ExpectNoFinding();
}

TEST_F(MainWindowLayoutTest, EveryDevicePageShowsWholeInEveryOperationTab) {
  CContainerUI* strip = FourTabs();
  ASSERT_NE(strip, nullptr);
  const std::set<std::wstring> switchedByTheProgram = {L"device_function_switch", L"device_key_function_switch",
                                                       L"light_color_tablayout"};
  // Shown or hidden by the device's kind, as the states below take them.
  std::set<std::wstring> operationTabs;
  for (const auto& [option, functionPage] : kOperationTabs) operationTabs.insert(option);
  const std::vector<LayoutCheck::Taken> editorPlaces = ScreenEditorPlaces();
  ASSERT_EQ(editorPlaces.size(), 2u);
  for (int t = 0; t < strip->GetCount(); ++t) {
    auto* tab = dynamic_cast<CDeviceOptionUI*>(strip->GetItemAt(t));
    ASSERT_NE(tab, nullptr);
    COstrelUSBDevice* device = tab->GetDevice();
    ASSERT_NE(device, nullptr);
    m_window->ShowDeviceTab(t, true, true);
    // The page filled as a connected device fills it (no link: nothing is sent).
    device->LoadProfile(1);
    device->RefreshPage(1);
    const std::string page = Narrow(device->GetDeviceName());
    auto find = [&](const wchar_t* name) { return Pm().FindSubControlByName(device, name); };
    int shownTabs = 0;
    for (const auto& [option, functionPage] : kOperationTabs) {
      CControlUI* o = find(option);
      if (o == nullptr || !o->IsVisible()) continue;
      ++shownTabs;
      device->ShowFunctionPage(functionPage);
      const std::string state = page + ", " + Narrow(option);
      // The keyboard's screen page: its frame list holds frames of the largest screen, and the
      // editor window sits over the page (the page's controls lie around it).
      const bool screenPage = dynamic_cast<COstrelKeyboardDevice*>(device) != nullptr && functionPage == 9;
      if (screenPage) {
        AddLargestFrames(dynamic_cast<CContainerUI*>(find(L"screen_view_tab")));
        m_check.SetTaken(editorPlaces);
      }
      Check(state);

      std::vector<std::pair<CControlUI*, bool>> was;
      for (const auto& [name, show] : kOnDemand) {
        if (CControlUI* c = find(name)) {
          was.emplace_back(c, c->IsOwnVisible());
          c->SetVisible(show);
        }
      }
      Check(state + " with what shows on demand");
      CheckEveryTab(Pm(), kClient, device, state + " with what shows on demand", switchedByTheProgram);
      CheckEachHiddenShown(Pm(), kClient, device, state, operationTabs);
      for (const auto& [c, visible] : was) c->SetVisible(visible);
      m_check.SetTaken({});

      auto* light = dynamic_cast<CLightControlUI*>(find(L"LightControlItem"));
      auto* modes = dynamic_cast<CComboUI*>(find(L"light_combo_modeSelect"));
      if (functionPage == 1 && light != nullptr && modes != nullptr) {
        const int mode = light->GetSelectedMode();
        light->SetSameModeAllowed(1);
        for (int m = 0; m < modes->GetCount(); ++m) {
          light->SelectMode(m);
          Check(state + ", light mode " + std::to_string(m) + " (" + Narrow(modes->GetItemAt(m)->GetText()) + ")");
        }
        light->SetSameModeAllowed(0);
        light->SelectMode(mode);
        if (auto* kb = dynamic_cast<COstrelKeyboardDevice*>(device)) {
          kb->ShowLightOnOff(0);
          Check(state + ", light off");
          CControlUI* lightSwitch = find(L"check_light_on_off");
          EXPECT_TRUE(lightSwitch != nullptr && lightSwitch->IsVisible()) << "the light switch hides itself";
          kb->ShowLightOnOff(1);
        }
      }
    }
    EXPECT_GT(shownTabs, 0) << page;
  }
  ExpectNoFinding();
  EXPECT_GT(m_check.Checked(), 2000);
}

// --- What the shipped pages show before the program sets anything.

// The screen page's combos show a choice, the one the keyboard starts with (picture mode, the
// pen, a brush of one cell): the keyboard reads them only when the user picks another.
TEST_F(MainWindowLayoutTest, TheScreenPagesCombosShowTheChoicesTheKeyboardStartsWith) {
  auto* keyboard = DeviceOfKind<COstrelKeyboardDevice>();
  ASSERT_NE(keyboard, nullptr);
  const std::pair<const wchar_t*, const wchar_t*> shown[] = {
      {L"screen_mode_combo_Select", L"Picture"}, {L"Screen_tool_combo_Select", L"Pen"}, {L"Pixel_size_combo_Select", L"1"}};
  for (const auto& [name, text] : shown) {
    auto* combo = dynamic_cast<CComboUI*>(Pm().FindSubControlByName(keyboard, name));
    ASSERT_NE(combo, nullptr) << Narrow(name);
    EXPECT_EQ(combo->GetCurSel(), 0) << Narrow(name);
    EXPECT_EQ(Narrow(combo->GetText()), Narrow(text)) << Narrow(name);
  }
}

// The lighting page's combos whose choices the keyboard draws offer each of them, in the order of
// their numbers and each with its own name, and show the one the profile holds: the music styles
// 0 to 6 of the music mode, the four colours of the preset-colour mode (its secondary mode) and
// the four slots of the custom-colour mode.
TEST_F(MainWindowLayoutTest, TheLightingCombosOfferEveryChoiceTheKeyboardDraws) {
  auto* keyboard = DeviceOfKind<COstrelKeyboardDevice>();
  ASSERT_NE(keyboard, nullptr);
  ASSERT_EQ(keyboard->LoadProfile(1), 1);  // a fresh user folder: the default profile
  keyboard->RefreshPage(1);
  auto* light = dynamic_cast<CLightControlUI*>(Pm().FindSubControlByName(keyboard, L"LightControlItem"));
  ASSERT_NE(light, nullptr);
  const Json::Value profile =
      ReadJsonFile(platform::FromUtf8(PELLIX_RESOURCES_DIR "/DefaultData/keyboard.Json"))["Device"][0];
  struct Case {
    const wchar_t* combo;
    int choices;
    int held;  // what the profile holds
    std::function<void(int)> select;
  };
  const Case cases[] = {
      {L"light_combo_audiomodeSelect", 7, profile["AudioLightInfo"]["AudioMode"].asInt(),
       [&](int style) {
         AudioLightInfo info = light->GetAudioLightInfo(0);
         info.AudioMode = static_cast<BYTE>(style);
         light->SetAudioLightInfo(info);
       }},
      {L"light_combo_ZZCCmodeSelect", 4, profile["LightInfo"]["ZZCCLedMode"].asInt(),
       [&](int colour) { light->SelectZZCCMode(colour); }},
      {L"light_combo_custommodeSelect", 4, profile["LightInfo"]["CustomGroup"].asInt(),
       [&](int slot) { keyboard->SelectCustomLightSlot(slot); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.combo));
    auto* combo = dynamic_cast<CComboUI*>(Pm().FindSubControlByName(keyboard, c.combo));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), c.held);
    ASSERT_EQ(combo->GetCount(), c.choices);
    std::set<std::string> names;
    for (int choice = 0; choice < c.choices; ++choice) {
      c.select(choice);
      EXPECT_EQ(combo->GetCurSel(), choice);
      const std::string name = Narrow(combo->GetText());
      EXPECT_FALSE(name.empty() || name.rfind("light_", 0) == 0) << "choice " << choice << ": '" << name << "'";
      names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(c.choices));
  }
}

// The mouse's system page is not filled from the profile: its controls start at the values of the
// default mouse profile, so that the page and a new profile agree.
TEST_F(MainWindowLayoutTest, TheMouseSystemPageStartsAtTheDefaultProfilesValues) {
  auto* mouse = DeviceOfKind<COstrelMouseDevice>();
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->LoadProfile(1), 1);  // a fresh user folder: the default profile
  mouse->RefreshPage(1);
  const MouseSystemStages profile = mouse->GetSystemStages();
  EXPECT_NE(profile.MouseSpeed, 0) << "the default profile was not loaded";
  EXPECT_EQ(mouse->GetPointerSpeed(), profile.MouseSpeed);
  EXPECT_EQ(mouse->IsPointerPrecision(), profile.PointerPrecision != 0);
  EXPECT_EQ(mouse->IsScrollByPage(), profile.ScorllPage != 0);
  EXPECT_EQ(mouse->GetScrollSpeed(), profile.WheelScorlllinse);
  EXPECT_EQ(mouse->GetDoubleClickSpeed(), profile.DoubleClickTime);
}

// The mouse's key page below the mouse's picture: before a key is chosen the gun settings show
// there whole, with nothing to scroll; once a key is chosen its key settings take that place and
// the gun settings follow below them (reached by scrolling, as the page check above requires).
TEST_F(MainWindowLayoutTest, TheMouseKeyPageShowsTheGunSettingsUntilAKeyIsChosen) {
  CContainerUI* strip = FourTabs();
  ASSERT_NE(strip, nullptr);
  COstrelMouseDevice* mouse = nullptr;
  for (int t = 0; t < strip->GetCount() && mouse == nullptr; ++t) {
    auto* tab = dynamic_cast<CDeviceOptionUI*>(strip->GetItemAt(t));
    if (tab != nullptr && (mouse = dynamic_cast<COstrelMouseDevice*>(tab->GetDevice())) != nullptr)
      m_window->ShowDeviceTab(t, true, true);
  }
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->LoadProfile(1), 1);
  mouse->RefreshPage(1);
  mouse->ShowFunctionPage(2);
  auto find = [&](const wchar_t* name) { return Pm().FindSubControlByName(mouse, name); };
  // Shown whole without scrolling: inside the window and inside every container above it.
  auto shownWhole = [&](CControlUI* c) {
    const RECT r = c->GetPos();
    if (!c->IsVisible() || r.right <= r.left || r.bottom <= r.top) return false;
    for (CControlUI* p = c; p != nullptr; p = p->GetParent()) {
      const RECT a = p == c ? kClient : p->GetPos();
      if (!p->IsVisible() || r.left < a.left || r.top < a.top || r.right > a.right || r.bottom > a.bottom) return false;
    }
    return true;
  };
  auto namedIn = [&](const wchar_t* area) {
    std::vector<CControlUI*> named;
    ForEachShown(find(area), [&](CControlUI* c) {
      if (!c->GetName().IsEmpty()) named.push_back(c);
    });
    return named;
  };
  auto scrollBars = [&] {
    int shown = 0;
    ForEachShown(find(L"key_assign_page"), [&](CControlUI* c) {
      auto* container = dynamic_cast<CContainerUI*>(c);
      shown += container != nullptr && container->GetVerticalScrollBar() != nullptr &&
               container->GetVerticalScrollBar()->IsVisible();
    });
    return shown;
  };

  LayOut(Pm(), kClient);
  ASSERT_NE(find(L"keyset_layout"), nullptr);
  ASSERT_FALSE(find(L"keyset_layout")->IsVisible()) << "no key chosen yet";
  const std::vector<CControlUI*> gun = namedIn(L"ShootControlItem");
  ASSERT_GT(gun.size(), 30u);
  for (CControlUI* c : gun) EXPECT_TRUE(shownWhole(c)) << "no key chosen: " << Narrow(c->GetName());
  EXPECT_EQ(scrollBars(), 0) << "nothing to scroll";

  mouse->SelectKey(0);
  LayOut(Pm(), kClient);
  ASSERT_TRUE(find(L"keyset_layout")->IsVisible());
  for (const wchar_t* name : {L"keyset_function_combo", L"key_butt_keydefalut", L"key_butt_keysave",
                              L"key_butt_keycancel", L"key_butt_prosave"})
    EXPECT_TRUE(shownWhole(find(name))) << "a key chosen: " << Narrow(name);
  const RECT keys = find(L"keyset_layout")->GetPos(), guns = find(L"ShootControlItem")->GetPos();
  EXPECT_GE(guns.top, keys.bottom) << "the gun settings follow the key settings";
}

TEST_F(ShippedSkinLayoutTest, EverySmallWindowShowsWhole) {
  auto checkWindow = [&](DuiLib::CWindowWnd& window, CPaintManagerUI& pm, const std::string& name,
                         const std::set<std::wstring>& neverShown = {}) {
    ASSERT_NE(pm.GetRoot(), nullptr) << name;
    RECT client{};
    ::GetClientRect(window.GetHWND(), &client);
    const SIZE design = pm.GetInitSize();
    if (design.cx > 0) {
      EXPECT_EQ(client.right, design.cx) << name;
    }
    if (design.cy > 0) {
      EXPECT_EQ(client.bottom, design.cy) << name;
    }
    CheckNow(pm, client, name);
    CheckEveryTab(pm, client, pm.GetRoot(), name);
    CheckEachHiddenShown(pm, client, pm.GetRoot(), name, neverShown);
  };
  auto create = [](DuiLib::CWindowWnd& window) {
    return window.Create(nullptr, L"  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 0, 0) != nullptr;
  };
  auto destroy = [](DuiLib::CWindowWnd& window) {
    ::DestroyWindow(window.GetHWND());
    pellix::test::DuiHost::Pump();
  };
  {
    CAboutWnd about;
    ASSERT_TRUE(create(about));
    about.SetVersion(L"V1.0.12");
    checkWindow(about, *about.GetPaintManager(), "about");
    destroy(about);
  }
  {
    CSetWnd settings;
    std::vector<UpdateRecord> records(ModelTable.begin(), ModelTable.end());
    for (UpdateRecord& r : records) r.version = 0x0102;
    settings.SetUpdateRecords(records);
    ASSERT_TRUE(create(settings));
    checkWindow(settings, *settings.GetPaintManager(), "settings");
    // Every row with a new version and an update under way, the hint of the window shown.
    CPaintManagerUI& pm = *settings.GetPaintManager();
    const std::vector<CControlUI*> rows = pm.FindSubControlsByClass(pm.GetRoot(), _T("UpdateInfoListItemUI"));
    EXPECT_EQ(rows.size(), records.size());
    for (CControlUI* row : rows) {
      const std::pair<const wchar_t*, const wchar_t*> shown[] = {
          {L"updateRev", L"V0102"}, {L"update_status_ing", L""}, {L"update_progress_value", L"100%"}};
      for (const auto& [name, text] : shown) {
        if (CControlUI* c = pm.FindSubControlByName(row, name)) {
          c->SetText(text);
          c->SetVisible(true);
        }
      }
    }
    if (CControlUI* hint = pm.FindControl(_T("update_tishi_layout"))) hint->SetVisible(true);
    checkWindow(settings, pm, "settings, updating");
    destroy(settings);
  }
  {
    CColorSelectWnd colours;
    ASSERT_TRUE(create(colours));
    checkWindow(colours, *colours.GetPaintManager(), "colour picker");
    destroy(colours);
  }
  {
    MusicWnd music;
    ASSERT_TRUE(create(music));
    checkWindow(music, *music.GetPaintManager(), "music colours");
    destroy(music);
  }
  {
    CSkinFrame* skin = CSkinFrame::Open(nullptr, nullptr);
    ASSERT_NE(skin, nullptr);
    pellix::test::DuiHost::Pump();
    checkWindow(*skin, *skin->GetPaintManager(), "skin");
    destroy(*skin);
  }
  {
    CMsgProgressWnd* progress = CMsgProgressWnd::Open(nullptr);
    ASSERT_NE(progress, nullptr);
    pellix::test::DuiHost::Pump();
    checkWindow(*progress, *progress->GetPaintManager(), "progress");
    destroy(*progress);
  }
  {
    auto* editor = new ScreenWnd;
    ASSERT_TRUE(create(*editor));
    pellix::test::DuiHost::Pump();
    // The editor paints its grid itself; its caption holds only the buttons it looks up.
    checkWindow(*editor, *editor->GetPaintManager(), "screen editor", {L"screen_caption"});
    destroy(*editor);
    delete editor;
  }
  {
    // The message box with each of the program's messages, with two buttons.
    auto* box = new CMsgWnd;
    ASSERT_TRUE(create(*box));
    box->SetButtonType(1);
    pugi::xml_document language;
    ASSERT_TRUE(language.load_file((kSkin.parent_path() / "lan_en.xml").c_str()));
    int messages = 0;
    for (const pugi::xml_node& text : language.child("Language").children("Text")) {
      const std::string id = text.attribute("id").value();
      if (id.rfind("message_text", 0) != 0) continue;
      box->SetText(platform::FromUtf8(id).c_str(), 1);
      checkWindow(*box, *box->GetPaintManager(), "message box, " + id);
      ++messages;
    }
    EXPECT_GT(messages, 10);
    destroy(*box);
  }
  ExpectNoFinding();
}

}  // namespace
