// The skin-change observer and the skin popup over a real main window: what each choice
// broadcasts and writes to "main.ini", the custom image through a scripted dialog, placement,
// and the popup closing and deleting itself on a press outside it.
#include <gtest/gtest.h>

#include "app/skin_frame.h"
#include "app/tests/small_windows_test_support.h"
#include "platform/dui/file_dialog.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// Records what it receives into a shared log.
struct Recorder : SkinChangedReceiver {
  // Tells the recorders apart when several of them write to the same log.
  std::string tag;
  // Stays null in the popup tests, which read only got. Recorders sharing one vector leave their
  // entries in the order of delivery.
  std::vector<std::string>* log = nullptr;
  std::vector<SkinChangedParam> got;
  // Kept as pointers so that a test can check which observer handed itself to Respond.
  std::vector<ObserverImplBase<int, SkinChangedParam>*> responders;
  int Receive(SkinChangedParam p) override {
    got.push_back(p);
    if (log) log->push_back(tag);
    return 0;
  }
  // The "!" suffix separates a Notify delivery from a Broadcast one in the shared log: Receive
  // leaves "a", Respond leaves "a!".
  int Respond(SkinChangedParam, ObserverImplBase<int, SkinChangedParam>* observer) override {
    responders.push_back(observer);
    if (log) log->push_back(tag + "!");
    return 0;
  }
};

// The window is 200 by 100, which the placement test relies on. Of the image buttons only the
// first has a path inside the skin folder. The two colour buttons differ in case and suffix, and
// both are expected to work.
constexpr char kSkinPopup[] = R"(<Window size="200,100"><VerticalLayout>
  <HorizontalLayout height="20">
    <Button name="skin_image_btn" width="20" userdata="skin/a.png"/>
    <Button name="skin_image_btn_2" width="20" userdata="../outside.png"/>
    <Button name="skin_image_btn_3" width="20" userdata="/etc/passwd"/>
    <Button name="skin_image_btn_4" width="20" userdata="skin/../../up.png"/>
    <Button name="SKIN_COLOR_BTN" width="20" bkcolor="#FF112233"/>
    <Button name="skin_color_btn_7" width="20" bkcolor="#FF445566"/>
  </HorizontalLayout>
  <HorizontalLayout height="20"><Option name="skin_image" width="40" group="t"/><Option name="skin_color" width="40" group="t"/>
    <Button name="skin_reset" width="40"/><Button name="skin_Custom" width="40"/></HorizontalLayout>
  <TabLayout name="skin_tab" height="20"><Control/><Control/></TabLayout>
</VerticalLayout></Window>)";

class SkinPopup : public ::testing::Test {
 protected:
  // The popup's layout has to be written before the first OpenFrame. The environment is a member,
  // so its folder already exists here.
  void SetUp() override {
    env.Folder().Write(L"skin/skin.xml", kSkinPopup);
    main = std::make_unique<MainWindowHost>();
    recorder.tag = "rec";
    AddSkinChangedReceiver(&recorder);
  }
  // The recorder detaches first, so nothing that happens while the windows go is recorded. The
  // IsWindow check is needed because a test may have closed its popup already.
  void TearDown() override {
    recorder.RemoveObserver();
    // A popup still open ends with its window, before the main window goes.
    for (HWND h : frames)
      if (::IsWindow(h)) ::DestroyWindow(h);
    // Dispatches what the destroyed popups left in the queue while the main window still exists.
    DuiHost::Pump();
    main.reset();
  }
  CControlUI* Anchor() { return main->Window().GetPaintManager()->FindControl(L"setbtn"); }
  // The returned pointer is good only while the popup is open, since the popup deletes itself. The
  // fixture therefore remembers the handle, which IsWindow can still test afterwards.
  CSkinFrame* OpenFrame() {
    CSkinFrame* f = CSkinFrame::Open(main->Handle(), Anchor());
    if (f != nullptr) frames.push_back(f->GetHWND());
    DuiHost::Pump();
    return f;
  }
  CControlUI* MainRoot() { return main->Window().GetPaintManager()->FindControl(L"root"); }
  // A missing file reads as an empty string here, so tests that expect no file at all ask
  // FileExists instead.
  std::string Ini() { return ReadBytes(CSkinFrame::MainIniPath()); }

  // Declared first, so it is constructed before the main window and destroyed after it.
  MainWindowEnvironment env;
  std::unique_ptr<MainWindowHost> main;
  Recorder recorder;
  std::vector<HWND> frames;
};

}  // namespace

TEST(SkinObserver, BroadcastsInOrderAndRemovesTheFirstEntryOnly) {
  SkinChangedObserver observer;
  std::vector<std::string> log;
  Recorder a, b;
  a.tag = "a";
  b.tag = "b";
  a.log = b.log = &log;
  observer.AddReceiver(&a);
  // A null receiver adds no entry: four AddReceiver calls give only three deliveries below.
  observer.AddReceiver(nullptr);
  observer.AddReceiver(&b);
  // The same receiver may be entered twice and is then called twice.
  observer.AddReceiver(&a);
  SkinChangedParam p;
  p.colorFlag = true;
  p.backgroundColor = 0xFF010203;
  observer.Broadcast(p);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
  // Takes one entry only: a, b, a becomes b, a.
  observer.RemoveReceiver(&a);
  observer.RemoveReceiver(nullptr);
  log.clear();
  observer.Broadcast(p);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));  // the later entry of a stays
  log.clear();
  observer.Notify(p);
  EXPECT_EQ(log, (std::vector<std::string>{"b!", "a!"}));
  ASSERT_EQ(b.responders.size(), 1u);
  // Notify passes the observer itself, so a receiver can tell who is asking.
  EXPECT_EQ(b.responders[0], &observer);
  // The last value in got comes from the second Broadcast, because Respond does not add to it.
  EXPECT_EQ(b.got.back().backgroundColor, 0xFF010203u);
  // A receiver that goes away leaves every observer it was told of.
  {
    // The end of this scope destroys c while it is still registered. The next broadcast would call
    // a dead object if its entry stayed.
    Recorder c;
    c.log = &log;
    c.tag = "c";
    observer.AddReceiver(&c);
  }
  log.clear();
  observer.Broadcast(p);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  a.RemoveObserver();
  b.RemoveObserver();
}

TEST_F(SkinPopup, APresetImageIsBroadcastAndWritten) {
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_image_btn"));
  // Must hold before got[0] is read; ASSERT leaves the test here, where EXPECT would go on.
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_FALSE(recorder.got[0].colorFlag);
  EXPECT_EQ(recorder.got[0].backgroundImage, L"skin/a.png");
  EXPECT_EQ(CDuiString(MainRoot()->GetBkImage()), L"skin/a.png");  // the main window applied it
  // A chosen image is written with FLAGS=1, the reset to the default with FLAGS=0.
  EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/a.png\n");
  // Paths outside the skin folder are ignored: nothing broadcast, nothing written.
  for (const wchar_t* outside : {L"skin_image_btn_2", L"skin_image_btn_3", L"skin_image_btn_4"}) {
    // The click itself has to succeed, otherwise a misspelt button name would pass for a refused
    // path.
    ASSERT_TRUE(ClickOn(frame->GetHWND(), outside)) << outside;
    EXPECT_EQ(recorder.got.size(), 1u) << outside;
    EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=1\nIMAGE=skin/a.png\n") << outside;
  }
}

TEST_F(SkinPopup, AColourIsBroadcastOnlyAndTheResetWritesTheDefault) {
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"SKIN_COLOR_BTN"));
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_color_btn_7"));
  ASSERT_EQ(recorder.got.size(), 2u);
  EXPECT_TRUE(recorder.got[0].colorFlag);
  // The colour is the button's own bkcolor: "#FF112233" arrives as 0xFF112233, alpha in the top
  // byte.
  EXPECT_EQ(recorder.got[0].backgroundColor, 0xFF112233u);
  EXPECT_EQ(recorder.got[1].backgroundColor, 0xFF445566u);
  EXPECT_EQ(MainRoot()->GetBkColor(), 0xFF445566u);
  // Has to be checked before the reset, which creates the file.
  EXPECT_FALSE(FileExists(CSkinFrame::MainIniPath()));
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_reset"));
  ASSERT_EQ(recorder.got.size(), 3u);
  EXPECT_FALSE(recorder.got[2].colorFlag);
  EXPECT_EQ(recorder.got[2].backgroundImage, L"common/background.png");
  EXPECT_EQ(Ini(), "[SKINIMAGE]\nFLAGS=0\nIMAGE=common/background.png\n");
  // The two tab options switch the pages.
  auto* tabs = dynamic_cast<CTabLayoutUI*>(frame->GetPaintManager()->FindControl(L"skin_tab"));
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_color"));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_image"));
  EXPECT_EQ(tabs->GetCurSel(), 0);
}

TEST_F(SkinPopup, ACustomImageComesFromTheOpenDialog) {
  // The content is no real picture; the test compares paths only.
  const std::wstring picture = env.Folder().Write(L"pictures/own.png", "png");
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  // The answers are used in order, one per dialog: the first click is cancelled, the second gets
  // the picture.
  CScriptedFileDialogs script;
  script.Cancel();
  script.Choose(picture);
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_Custom"));
  EXPECT_TRUE(recorder.got.empty());  // cancelled: nothing
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_Custom"));
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(recorder.got[0].backgroundImage, picture);
  EXPECT_FALSE(FileExists(CSkinFrame::MainIniPath()));  // broadcast only
  // This is the request of the cancelled dialog, the first one shown.
  const FileDialogRequest& r = script.Requests().at(0).request;
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.defExt, L"png");
  EXPECT_EQ(r.initialName, L"");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].patterns, std::vector<std::wstring>{L"*.png"});
  EXPECT_TRUE(IsWindow(frame->GetHWND()));
}

namespace {
// A dialog that takes the activation and is clicked in, as the real chooser is, then answers.
struct ActivatingDialog : IFileDialogBackend {
  // Has to be set before the dialog runs, since Run activates this window and presses in it.
  HWND other = nullptr;
  std::wstring answer;
  // Constructing the object installs it as the backend, and the destructor puts the former one
  // back, even when an ASSERT leaves the test early.
  IFileDialogBackend* previous = SetFileDialogBackend(this);
  ~ActivatingDialog() override { SetFileDialogBackend(previous); }
  bool Run(const FileDialogRequest&, const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>&,
           std::wstring* path, int*) override {
    ::SetActiveWindow(other);
    ::SendMessageW(other, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageW(other, WM_LBUTTONUP, 0, 0);
    // Delivers pending messages while the dialog is still running, which is when the popup could
    // take the press for one outside.
    DuiHost::Pump();
    *path = answer;
    return true;
  }
};
}  // namespace

TEST_F(SkinPopup, ItsOwnDialogDoesNotCloseThePopup) {
  DuiHost other(LR"(<Window size="100,100"><VerticalLayout/></Window>)");
  ASSERT_TRUE(other.Open(100, 100));
  ::SetActiveWindow(main->Handle());
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  ActivatingDialog dialog;
  dialog.other = other.Handle();
  // No such file is made: the path is broadcast without the picture being there.
  dialog.answer = L"/pictures/x.png";
  ASSERT_TRUE(ClickOn(frame->GetHWND(), L"skin_Custom"));
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(CSkinFrame::LiveCount(), 1);
  // Afterwards a press outside closes it as usual.
  other.Click(POINT{10, 10});
  DuiHost::Pump();
  EXPECT_EQ(CSkinFrame::LiveCount(), 0);
}

TEST_F(SkinPopup, APressOutsideClosesAndDeletesIt) {
  ::SetActiveWindow(main->Handle());
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  // Taken now because frame points to a deleted object once the popup has closed; only the handle
  // is used after that.
  const HWND h = frame->GetHWND();
  EXPECT_EQ(::GetActiveWindow(), main->Handle());  // it took no activation
  EXPECT_EQ(CSkinFrame::LiveCount(), 1);
  ASSERT_TRUE(ClickOn(h, L"skin_image"));  // a press inside keeps it
  EXPECT_EQ(CSkinFrame::LiveCount(), 1);
  // A press on the main window where no button is (the top-left corner holds the settings
  // button, whose click opens the modal settings window).
  main->Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
  main->Send(WM_LBUTTONUP, 0, MAKELPARAM(500, 300));
  DuiHost::Pump();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CSkinFrame::LiveCount(), 0);

  // The owner losing the activation closes it too.
  DuiHost other(LR"(<Window size="100,100"><VerticalLayout/></Window>)");
  ASSERT_TRUE(other.Open(100, 100));
  ::SetActiveWindow(main->Handle());
  // The main window was activated just before, so that activating the other window is a real loss
  // of activation for the owner.
  ASSERT_NE(OpenFrame(), nullptr);
  ::SetActiveWindow(other.Handle());
  DuiHost::Pump();
  EXPECT_EQ(CSkinFrame::LiveCount(), 0);
}

TEST_F(SkinPopup, ItOpensBelowTheAnchorsRightEdge) {
  ::SetWindowPos(main->Handle(), nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The anchor's position is read next, so the layout has to be up to date.
  main->Window().GetPaintManager()->UpdateLayout();
  const RECT anchor = Anchor()->GetPos();
  CSkinFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  RECT rc{};
  ::GetWindowRect(frame->GetHWND(), &rc);
  // The popup's right edge meets the anchor's. With an anchor.right of 230, say, left is 100 + 230
  // - 200 = 130, and the popup ends at 330, the anchor's right edge on the screen.
  EXPECT_EQ(rc.left, 100 + anchor.right - 200);
  EXPECT_EQ(rc.top, 50 + anchor.bottom);
  EXPECT_EQ(rc.right - rc.left, 200);
  EXPECT_EQ(rc.bottom - rc.top, 100);
  // Without an anchor it stays where it was made.
  CSkinFrame* loose = CSkinFrame::Open(main->Handle(), nullptr);
  // Opened without OpenFrame, so TearDown does not know this popup and the test destroys it
  // itself.
  ASSERT_NE(loose, nullptr);
  ::GetWindowRect(loose->GetHWND(), &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  ::DestroyWindow(loose->GetHWND());
  ::DestroyWindow(frame->GetHWND());
  EXPECT_EQ(CSkinFrame::LiveCount(), 0);
}

// A path is refused when it is empty, absolute, has a drive or host, or contains ".." as a whole
// component, even in the middle. A name that merely begins with two dots, such as "..hidden.png",
// is accepted.
TEST(SkinFolderPaths, OnlyRelativePathsInsideTheFolder) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"skin/a.png", true},      {L"a.png", true},         {L"common\\bk.png", true}, {L"", false},
      {L"../a.png", false},       {L"skin/../a.png", false}, {L"/etc/passwd", false},   {L"\\\\host\\a.png", false},
      {L"C:/pictures/a.png", false}, {L"skin/..hidden.png", true},
  };
  for (const auto& [path, inside] : cases) EXPECT_EQ(CSkinFrame::IsSkinFolderPath(path), inside) << path;
}
