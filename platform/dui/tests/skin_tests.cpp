// The skin builder, the control factory, look-ups in the tree, option groups and the language
// texts of the resource manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/win/wintrace.h"
#include "tests/support/dui_support.h"
#include "tests/support/peak_memory.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;
using pellix::test::TempFolder;

namespace {

// A device object: a horizontal layout the program derives from, created by the callback.
class TestDevicePage : public CHorizontalLayoutUI {
 public:
  LPCTSTR GetClass() const override { return _T("TestDevicePage"); }
  void DoInit() override { ++inits; }
  int inits = 0;
};

CControlUI* CreateTestControl(LPCTSTR cls) {
  if (CDuiString(cls).CompareNoCase(_T("TestDevicePage")) == 0) return new TestDevicePage;
  return nullptr;
}

// Two device pages built from one layout: same control names, same option group names.
const wchar_t* kTwoPagesSkin = LR"(
<Window size="400,300">
  <Default name="Button" value="textcolor=&quot;#FF112233&quot;"/>
  <Style name="big" value="height=&quot;40&quot; font=&quot;1&quot;"/>
  <Font id="1" name="Test Sans" size="20" bold="true"/>
  <VerticalLayout name="root">
    <testdevicepage name="page_a" height="100">
      <Option name="tab_light" group="tabs" selected="true"/>
      <Option name="tab_keys" group="tabs"/>
      <Button name="apply" style="big" text="Apply"/>
    </testdevicepage>
    <TestDevicePage name="page_b" height="100">
      <Option name="tab_light" group="tabs" selected="true"/>
      <Option name="tab_keys" group="tabs"/>
      <Button name="apply" text="Apply"/>
    </TestDevicePage>
  </VerticalLayout>
</Window>)";

}  // namespace

TEST(Skin, BuildsElementsWithDefaultsStylesFontsAndTheCallback) {
  DuiEnvironment env;
  DuiHost host(kTwoPagesSkin, CreateTestControl);
  ASSERT_TRUE(host.Open(0, 0));
  RECT rc{};
  ::GetClientRect(host.Handle(), &rc);
  EXPECT_EQ(rc.right, 400);  // the skin's size, as the window was created without one
  EXPECT_EQ(rc.bottom, 300);
  auto* pageA = host.FindAs<TestDevicePage>(L"page_a");
  auto* pageB = host.FindAs<TestDevicePage>(L"page_b");
  ASSERT_NE(pageA, nullptr);  // found by the callback whatever the case of the element
  ASSERT_NE(pageB, nullptr);
  EXPECT_EQ(pageA->inits, 1);
  EXPECT_EQ(pageA->GetCount(), 3);
  auto* applyA = static_cast<CButtonUI*>(host.Manager().FindSubControlByName(pageA, L"apply"));
  auto* applyB = static_cast<CButtonUI*>(host.Manager().FindSubControlByName(pageB, L"apply"));
  ASSERT_NE(applyA, nullptr);
  ASSERT_NE(applyB, nullptr);
  EXPECT_NE(applyA, applyB);
  EXPECT_EQ(applyA->GetParent(), pageA);
  EXPECT_EQ(applyB->GetParent(), pageB);
  EXPECT_EQ(applyA->GetTextColor(), 0xFF112233u);  // "Default" of the class
  EXPECT_EQ(applyA->GetFixedHeight(), 40);         // named style
  EXPECT_EQ(applyA->GetFont(), 1);
  EXPECT_EQ(applyB->GetFixedHeight(), 0);
  const TFontInfo* font = host.Manager().GetFontInfo(1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->sFontName.str(), L"Test Sans");
  EXPECT_TRUE(font->bBold);
  // Within a page by class, in tree order.
  EXPECT_EQ(host.Manager().FindSubControlByClass(pageB, L"OptionUI", 1), host.Manager().FindSubControlByName(pageB, L"tab_keys"));
  EXPECT_EQ(host.Manager().FindSubControlByClass(pageB, L"OptionUI", 2), nullptr);
}

TEST(Skin, OptionGroupsSpanTheWindowUntilEachPageNamesItsOwn) {
  DuiEnvironment env;
  DuiHost host(kTwoPagesSkin, CreateTestControl);
  ASSERT_TRUE(host.Open());
  CPaintManagerUI& pm = host.Manager();
  CControlUI* pageA = pm.FindControl(L"page_a");
  CControlUI* pageB = pm.FindControl(L"page_b");
  auto opt = [&](CControlUI* page, LPCTSTR name) { return static_cast<COptionUI*>(pm.FindSubControlByName(page, name)); };
  // One group across the window: the second page's selected option cleared the first's.
  EXPECT_FALSE(opt(pageA, L"tab_light")->IsSelected());
  EXPECT_TRUE(opt(pageB, L"tab_light")->IsSelected());

  // Each page gives its groups a name of its own.
  for (CControlUI* page : {pageA, pageB}) {
    for (int i = 0; CControlUI* c = pm.FindSubControlByClass(page, L"OptionUI", i); ++i) {
      auto* o = static_cast<COptionUI*>(c);
      CDuiString group;
      group.Format(L"%s_parent:%d", o->GetGroup(), static_cast<int>(reinterpret_cast<std::intptr_t>(page) & 0x7FFFFFFF));
      o->SetGroup(group);
    }
  }
  host.Click(opt(pageA, L"tab_keys"));
  EXPECT_TRUE(opt(pageA, L"tab_keys")->IsSelected());
  EXPECT_FALSE(opt(pageA, L"tab_light")->IsSelected());
  EXPECT_TRUE(opt(pageB, L"tab_light")->IsSelected());
  EXPECT_FALSE(opt(pageB, L"tab_keys")->IsSelected());
  EXPECT_EQ(host.CountNotes(L"selectchanged", L"tab_keys"), 1);
  EXPECT_EQ(host.CountNotes(L"selectchanged", L"tab_light"), 0);  // cleared without a notification
}

TEST(Skin, IncludesFactoryClassesAndReportsDuplicateNames) {
  DuiEnvironment env;
  TempFolder dir;
  CPaintManagerUI::SetResourcePath(dir.Path().c_str());
  dir.Write(L"parts/row.xml", R"(<HorizontalLayout name="row" height="20"><Label name="cell"/></HorizontalLayout>)");
  dir.Write(L"res.xml", R"(<Res><Xml name="XML_ROWS" path="rows.xml"/></Res>)");
  dir.Write(L"rows.xml", R"(<Window><VerticalLayout name="root">
      <Include source="parts\row.xml" count="2"/>
      <RegisteredWidget name="widget"/>
      <Label name="twice"/><Label name="twice"/>
      <NoSuchThing name="ghost"><Label name="inside_ghost"/></NoSuchThing>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
  CControlFactory::GetInstance()->RegistControl(L"CRegisteredWidgetUI", []() -> CControlUI* { return new CLabelUI; });

  platform::TraceCapture trace;
  CDialogBuilder builder;
  CPaintManagerUI pm;
  CControlUI* root = builder.Create(L"XML_ROWS", nullptr, nullptr, &pm, nullptr);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* layout = static_cast<CContainerUI*>(root);
  EXPECT_EQ(layout->GetCount(), 5);  // two included rows, the widget, two labels; the ghost is skipped
  EXPECT_NE(pm.FindControl(L"widget"), nullptr);
  EXPECT_EQ(pm.FindControl(L"ghost"), nullptr);
  EXPECT_EQ(pm.FindControl(L"inside_ghost"), nullptr);
  // Duplicates within one file are reported; the same name in two included copies is not.
  ASSERT_EQ(builder.GetDuplicateNames().size(), 1u);
  EXPECT_EQ(builder.GetDuplicateNames()[0].str(), L"twice");
  bool traced = false;
  for (const std::wstring& line : trace.Lines()) traced |= line.find(L"duplicate control name 'twice'") != std::wstring::npos;
  EXPECT_TRUE(traced);

  CDialogBuilder broken;
  EXPECT_EQ(broken.Create(L"<Window><VerticalLayout>", nullptr, nullptr, &pm), nullptr);
  EXPECT_FALSE(broken.GetLastErrorMessage().IsEmpty());
  EXPECT_EQ(broken.Create(L"missing.xml", nullptr, nullptr, &pm), nullptr);
}

TEST(Resources, LanguageKeysShowTheirTranslation) {
  DuiEnvironment env;
  TempFolder dir;
  std::wstring english = dir.Write(L"lang/en.xml", R"(<Language>
      <Text id="kb_device_name_text" value="Keyboard"/>
      <Text id="message_text_5 (dup), name!" value="Name taken"/>
    </Language>)");
  std::wstring other = dir.Write(L"lang/xx.xml", R"(<Language><Text id="kb_device_name_text" value="Tastatur"/></Language>)");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(english.c_str()));

  DuiHost host(LR"(<Window><VerticalLayout>
      <Label name="text_test" visible="false"/>
      <Label name="title" text="kb_device_name_text" height="20"/>
      <Edit name="edit" height="20"/>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open());
  auto* hidden = host.FindAs<CLabelUI>(L"text_test");
  // The hidden-label idiom: set a key, read back the translation.
  struct Case {
    const wchar_t* set;
    const wchar_t* read;
  } cases[] = {
      {L"kb_device_name_text", L"Keyboard"},
      {L"message_text_5 (dup), name!", L"Name taken"},
      {L"not a key", L"not a key"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    hidden->SetText(c.set);
    EXPECT_EQ(hidden->GetText().str(), c.read) << c.set;
  }
  // Typed text is never translated.
  host.FindAs<CEditUI>(L"edit")->SetText(L"kb_device_name_text");
  EXPECT_EQ(host.FindAs<CEditUI>(L"edit")->GetText().str(), L"kb_device_name_text");
  // Resource text off shows the key itself.
  hidden->SetText(L"kb_device_name_text");
  hidden->SetResourceText(false);
  EXPECT_EQ(hidden->GetText().str(), L"kb_device_name_text");

  EXPECT_NE(host.Repaint().FindText(L"Keyboard"), nullptr);
  // Another language: the windows show the new texts at their next paint.
  CResourceManager::GetInstance()->SetLanguage(L"xx");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(other.c_str()));
  CResourceManager::GetInstance()->ReloadText();
  host.Pump();
  EXPECT_NE(host.Recording().FindText(L"Tastatur"), nullptr);
  EXPECT_EQ(host.FindAs<CLabelUI>(L"title")->GetText().str(), L"Tastatur");
  // A file that cannot be read leaves no stale texts.
  EXPECT_FALSE(CResourceManager::GetInstance()->LoadLanguage(L"/nonexistent/lang.xml"));
  EXPECT_EQ(host.FindAs<CLabelUI>(L"title")->GetText().str(), L"kb_device_name_text");
}

TEST(Skin, AnIncludeThatComesBackToItsOwnFileStops) {
  DuiEnvironment env;
  TempFolder dir;
  CPaintManagerUI::SetResourcePath(dir.Path().c_str());
  // Each file includes itself, or the other one, without end.
  dir.Write(L"self.xml", R"(<VerticalLayout name="self"><Include source="self.xml"/></VerticalLayout>)");
  dir.Write(L"ping.xml", R"(<VerticalLayout name="ping"><Include source="pong.xml"/></VerticalLayout>)");
  dir.Write(L"pong.xml", R"(<VerticalLayout name="pong"><Include source="ping.xml"/></VerticalLayout>)");
  for (const wchar_t* file : {L"self.xml", L"ping.xml"}) {
    platform::TraceCapture trace;
    CDialogBuilder builder;
    CPaintManagerUI pm;
    CControlUI* root = builder.Create(file, nullptr, nullptr, &pm, nullptr);
    ASSERT_NE(root, nullptr) << file;
    pm.AttachDialog(root);
    int depth = 0;
    for (CControlUI* c = root; c; ++depth) {
      auto* box = static_cast<CContainerUI*>(c->GetInterface(_T("Container")));
      c = box && box->GetCount() > 0 ? box->GetItemAt(0) : nullptr;
    }
    EXPECT_LE(depth, 40) << file;
    bool traced = false;
    for (const std::wstring& line : trace.Lines()) traced |= line.find(L"include") != std::wstring::npos;
    EXPECT_TRUE(traced) << file;
  }
}

namespace {

// Text as an XML attribute value holds it.
std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The controls of a tree and its depth, walked without recursion.
void Measure(CControlUI* root, std::size_t* controls, std::size_t* depth) {
  *controls = 0;
  *depth = 0;
  std::vector<std::pair<CControlUI*, std::size_t>> pending{{root, 1}};
  while (!pending.empty()) {
    auto [control, level] = pending.back();
    pending.pop_back();
    ++*controls;
    *depth = std::max(*depth, level);
    if (auto* box = static_cast<CContainerUI*>(control->GetInterface(_T("Container"))))
      for (int i = 0; i < box->GetCount(); ++i) pending.push_back({box->GetItemAt(i), level + 1});
  }
}

}  // namespace

// Skins that would overflow the stack or never finish: 10,000 nested layouts, and an Include of
// 2,000 copies of a skin that includes 2,000 controls itself. Each builds as far as the limits
// allow (256 levels, 20,000 controls), says so in the trace, and stays bounded.
TEST(Skin, DeepOrMultiplyingSkinsBuildAsFarAsTheLimitsAllow) {
  std::wstring deep = L"<Window><VerticalLayout name=\"top\">";
  for (int i = 0; i < 10000; ++i) deep += L"<VerticalLayout>";
  for (int i = 0; i < 10000; ++i) deep += L"</VerticalLayout>";
  deep += L"<Label name=\"after\"/></VerticalLayout></Window>";
  const std::wstring row = L"<HorizontalLayout><Include source=\"" + Escaped(L"<Control/>") + L"\" count=\"2000\"/></HorizontalLayout>";
  const std::wstring multiplying = L"<Window><VerticalLayout name=\"top\"><Include source=\"" + Escaped(row) +
                                   L"\" count=\"2000\"/><Label name=\"after\"/></VerticalLayout></Window>";
  struct Case {
    const char* name;
    const std::wstring* skin;
    const wchar_t* traced;
    std::size_t mostControls, mostDepth;
  } cases[] = {
      {"10,000 levels", &deep, L"nested deeper than 256 levels", 300, 256},
      {"2,000 x 2,000 included controls", &multiplying, L"more than 20000 controls", 20000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuiEnvironment env;
    test_support::PeakMemoryScope memory;
    const auto start = std::chrono::steady_clock::now();
    platform::TraceCapture trace;
    {
      CPaintManagerUI pm;
      CDialogBuilder builder;
      CControlUI* root = builder.Create(c.skin->c_str(), nullptr, nullptr, &pm, nullptr);
      ASSERT_NE(root, nullptr);
      pm.AttachDialog(root);
      std::size_t controls = 0, depth = 0;
      Measure(root, &controls, &depth);
      EXPECT_LE(controls, c.mostControls);
      EXPECT_GT(controls, c.mostControls / 2);  // built as far as it went
      EXPECT_LE(depth, c.mostDepth);
      EXPECT_NE(pm.FindControl(L"top"), nullptr);
    }
    std::size_t said = 0;
    for (const std::wstring& line : trace.Lines()) said += line.find(c.traced) != std::wstring::npos;
    EXPECT_EQ(said, 1u);
    // Generous for loaded sanitizer runs: the limits keep it well under a second on an idle
    // machine, while the unlimited build of 4 million controls runs for minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_LT(memory.PeakBytes(), 256u << 20);
  }
}
