// The device picture: rubber-band selection over the key buttons, the key button's double click,
// attributes, light state and painting.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "device_core/led_color.h"
#include "device_core/tests/device_test_host.h"
#include "platform/dui/headless.h"

namespace {

using pellix::test::DuiHost;
using DuiLib::TEventUI;

std::wstring DataPath(const wchar_t* file) {
  return platform::FromUtf8(PELLIX_PAGES_TEST_DATA) + L"/" + file;
}

// Three key buttons and a label on the picture: key_0 and key_1 side by side, key_2 below key_0.
std::wstring PictureSkin() {
  // Only key_0 carries images, so the painting test uses it; key_1 and key_2 differ just in place
  // and in the text colour attribute.
  return LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300">
  <VerticalLayout name="root">
    <SelectPanel name="panel">
      <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40" lightimage="file=')" +
         DataPath(L"key_light.png") + LR"('" keysetimage="file=')" + DataPath(L"key_set.png") + LR"('" />
      <DeviceKeyButton name="key_1" float="true" pos="50,10,80,40" gmnametextcolor="#FF112233" />
      <DeviceKeyButton name="key_2" float="true" pos="10,50,40,80" />
      <Label name="caption" float="true" pos="90,10,120,40" />
    </SelectPanel>
  </VerticalLayout>
</Window>)";
}

class DevicePicture : public ::testing::Test {
 protected:
  // The controls are registered before Open because the skin names their classes. Clearing the
  // notes last lets a test count just what its own actions send.
  void SetUp() override {
    device_test::RegisterDeviceControls();
    host = std::make_unique<DuiHost>(PictureSkin());
    ASSERT_TRUE(host->Open(400, 300));
    panel = host->FindAs<CSelectPanelUI>(L"panel");
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 3; ++i) {
      keys[i] = host->FindAs<CDeviceKeyButtonUI>((L"key_" + std::to_wstring(i)).c_str());
      ASSERT_NE(keys[i], nullptr) << i;
    }
    host->ClearNotes();
  }

  // Hands the event straight to the control with no hit test, so a point outside the target and a
  // disabled target still reach its Event method.
  void Mouse(DuiLib::CControlUI* target, int type, POINT pt) {
    TEventUI event;
    event.Type = type;
    event.pSender = target;
    event.ptMouse = pt;
    event.dwTimestamp = GetTickCount();
    target->Event(event);
  }
  // Offsets are relative to the panel's top left corner.
  POINT At(int x, int y) const {
    const RECT& rc = panel->GetPos();
    return POINT{rc.left + x, rc.top + y};
  }
  std::string Marks() const {
    std::string marks;
    for (CDeviceKeyButtonUI* key : keys) marks += std::to_string(key->GetSelectMark());
    return marks;
  }

  // Declared ahead of host, so it is built first and destroyed last. The panel and key pointers
  // lead into the window's control tree and own nothing.
  pellix::test::DuiEnvironment env;
  std::unique_ptr<DuiHost> host;
  CSelectPanelUI* panel = nullptr;
  CDeviceKeyButtonUI* keys[3] = {};
};

// The drags share one panel and run in table order, since marks carry over: the click expects the
// "110" left by the first drag. A key is marked when the rectangle merely overlaps it. From (5,5)
// to (60,20) it meets key_0 at x 10 to 40 and key_1 at x 50 to 80, but not key_2, whose top is 50.
// From (45,85) to (20,30) it ends at x 45, short of key_1, and gives "101".
TEST_F(DevicePicture, DragSelectionMarksTheKeysItMeetsAndSendsTheEnd) {
  struct Drag {
    const char* what;
    bool enabled;
    POINT from;
    std::vector<POINT> moves;
    std::string marks;  // key_0, key_1, key_2 after the button goes up
    int ends;           // "click_select_end" notifications sent
  };
  // Every drag starts on the panel itself, off the keys.
  const Drag drags[] = {
      {"over the top row", true, {5, 5}, {{30, 12}, {60, 20}}, "110", 1},
      {"a click keeps the marks and sends nothing", true, {45, 45}, {}, "110", 0},
      {"right to left, bottom to top over the left column", true, {45, 85}, {{20, 30}}, "101", 1},
      {"left to right, top to bottom over the same area", true, {5, 30}, {{45, 85}}, "101", 1},
      {"over no key clears every mark", true, {150, 150}, {{200, 220}}, "000", 1},
      {"a disabled panel does not select", false, {5, 5}, {{100, 100}}, "000", 0},
  };
  for (const Drag& drag : drags) {
    panel->SetEnabled(drag.enabled);
    host->ClearNotes();
    host->MouseMove(At(drag.from.x, drag.from.y));
    host->MouseDown(At(drag.from.x, drag.from.y));
    for (POINT move : drag.moves) host->MouseMove(At(move.x, move.y), MK_LBUTTON);
    const POINT last = drag.moves.empty() ? drag.from : drag.moves.back();
    host->MouseUp(At(last.x, last.y));
    EXPECT_EQ(Marks(), drag.marks) << drag.what;
    EXPECT_EQ(device_test::CountFrom(*host, L"click_select_end", panel), drag.ends) << drag.what;
  }
  // The rectangle of a drag is normalised whichever way it went.
  panel->SetEnabled(true);
  // Pressing at (70,60) and releasing at (5,30) must give left 5, top 30, right 70, bottom 60. It
  // is read after the release, so the rectangle has to outlast the drag.
  host->MouseDown(At(70, 60));
  host->MouseMove(At(5, 30), MK_LBUTTON);
  host->MouseUp(At(5, 30));
  const RECT expected = DuiLib::MakeRect(At(5, 30).x, At(5, 30).y, At(70, 60).x, At(70, 60).y);
  EXPECT_TRUE(panel->GetSelectionRect() == expected);
}

TEST_F(DevicePicture, DoubleClickSendsOnlyInsideAnEnabledKey) {
  struct Case {
    const char* what;
    bool enabled;
    POINT offset;  // from the key's top left corner
    int dbclicks;
  };
  const Case cases[] = {
      {"inside, enabled", true, {5, 5}, 1},
      {"inside, disabled", false, {5, 5}, 0},
      {"outside", true, {-5, 5}, 0},
  };
  for (const Case& c : cases) {
    CDeviceKeyButtonUI* key = keys[0];
    key->SetEnabled(c.enabled);
    // An accepted double click leaves the pushed and captured bits set; without this reset the
    // rows after it would still see them.
    key->SetState(0);
    host->ClearNotes();
    const RECT& rc = key->GetPos();
    Mouse(key, DuiLib::UIEVENT_DBLCLICK, POINT{rc.left + c.offset.x, rc.top + c.offset.y});
    EXPECT_EQ(device_test::CountFrom(*host, DuiLib::DUI_MSGTYPE_DBCLICK, key), c.dbclicks) << c.what;
    const UINT pushedAndCaptured = DuiLib::UISTATE_PUSHED | DuiLib::UISTATE_CAPTURED;
    EXPECT_EQ((key->GetState() & pushedAndCaptured) == pushedAndCaptured, c.dbclicks == 1) << c.what;
  }
}

TEST_F(DevicePicture, KeyButtonAttributesAndStartState) {
  EXPECT_EQ(std::wstring(keys[0]->GetClass()), L"DeviceKeyButton");
  EXPECT_EQ(std::wstring(panel->GetClass()), L"SelectPanel");
  EXPECT_EQ(keys[0]->GetLightImage().str(), L"file='" + DataPath(L"key_light.png") + L"'");
  EXPECT_EQ(keys[0]->GetKeySetImage().str(), L"file='" + DataPath(L"key_set.png") + L"'");
  // "gmnametextcolor" is accepted and changes nothing: key_1 looks like key_2, which lacks it.
  EXPECT_EQ(keys[1]->GetTextColor(), keys[2]->GetTextColor());
  EXPECT_EQ(keys[1]->GetBkColor(), keys[2]->GetBkColor());
  EXPECT_EQ(keys[1]->GetLightImage().str(), keys[2]->GetLightImage().str());

  DWORD colour = 0;
  int alpha = 0;
  // Starts at 9 so that the 0 expected below must have been written by the call; colour and alpha
  // likewise start off their expected values.
  BYTE shown = 9;
  keys[2]->GetLightColor(&colour, &alpha, &shown);
  EXPECT_EQ(colour, 255u);
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(keys[2]->GetDefaultMark(), 1);
  EXPECT_EQ(keys[2]->GetSelectMark(), 0);
}

TEST_F(DevicePicture, DefaultMarkRepaintsOnlyWhenItChanges) {
  DuiLib::CHeadlessBackend& backend = DuiLib::GetHeadlessBackend();
  // Flushes paints still pending from the setup, which could otherwise be counted after the
  // baseline is taken.
  DuiHost::Pump();
  const int paints = backend.PaintCount(host->Handle());
  keys[2]->SetDefaultMark(1);  // the mark it holds
  DuiHost::Pump();
  EXPECT_EQ(backend.PaintCount(host->Handle()), paints);
  keys[2]->SetDefaultMark(0);
  DuiHost::Pump();
  EXPECT_EQ(backend.PaintCount(host->Handle()), paints + 1);
  EXPECT_EQ(keys[2]->GetDefaultMark(), 0);
  // The selection mark never repaints.
  keys[2]->SetSelectMark(1);
  DuiHost::Pump();
  EXPECT_EQ(backend.PaintCount(host->Handle()), paints + 1);
}

TEST_F(DevicePicture, LightStateIsNeverSeenHalfWritten) {
  // Writers on other threads set colour and alpha together; a reader always sees a pair that
  // one call wrote.
  CDeviceKeyButtonUI* key = keys[1];
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  // Writer 1 stores 0x010101 with alpha 101, writer 2 stores 0x020202 with 201. The reader divides
  // the colour by 0x010101 to find the writer and recomputes the alpha, so 0x020202 seen with 101
  // gives 201 against 101 and counts as mixed.
  for (int w = 1; w <= 2; ++w) {
    writers.emplace_back([&, w] {
      while (!stop.load()) key->SetLightColor(static_cast<DWORD>(w * 0x010101), w * 100 + 1, 1);
    });
  }
  bool mixed = false;
  for (int i = 0; i < 20000 && !mixed; ++i) {
    DWORD colour = 0;
    int alpha = 0;
    key->GetLightColor(&colour, &alpha, nullptr);
    // The reader can run before either writer has stored a pair. The start values do not fit the
    // formula, as 255 / 0x010101 is 0 and would call for alpha 1.
    const bool startState = colour == 255 && alpha == 200;
    if (!startState && static_cast<int>(colour / 0x010101) * 100 + 1 != alpha) mixed = true;
  }
  // Set before the joins, or the writers would loop for ever; joining here also ends them before
  // the fixture destroys the key.
  stop = true;
  for (std::thread& t : writers) t.join();
  EXPECT_FALSE(mixed);
}

TEST_F(DevicePicture, PaintTintsTheLightImageWhileShownAndDrawsTheKeySetMark) {
  CDeviceKeyButtonUI* key = keys[0];
  // The pictures drawn into the key's rectangle by a fresh paint of the window.
  auto paint = [&] {
    std::vector<DuiLib::ImageDraw> images;
    // An image counts only when its destination equals the key's rectangle exactly. The list keeps
    // the drawing order, which the index checks below depend on.
    for (const DuiLib::DrawCommand& command : host->Repaint().Commands()) {
      if (command.kind == DuiLib::DrawCommand::kImage && command.image.dest == key->GetPos())
        images.push_back(command.image);
    }
    return images;
  };

  // Alpha is at its full 255 here, so it is the last argument, 0, that keeps the image from being
  // drawn.
  key->SetLightColor(PreviewColorWord(LedColor{0x12, 0x34, 0x56, 0}), 255, 0);
  EXPECT_TRUE(paint().empty()) << "not shown: no light image";

  key->SetLightColor(PreviewColorWord(LedColor{0x12, 0x34, 0x56, 0}), 128, 1);
  std::vector<DuiLib::ImageDraw> images = paint();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0].tint);
  EXPECT_EQ(images[0].tintColor & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(images[0].tintAlpha, 128);
  EXPECT_NE(images[0].file.find(L"key_light.png"), std::wstring::npos);

  // Mark 0 adds the key set image, where the start value 1 drew none. It comes second, so it lies
  // over the light image.
  key->SetDefaultMark(0);
  images = paint();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[1].file.find(L"key_set.png"), std::wstring::npos);
  EXPECT_FALSE(images[1].tint);
}

}  // namespace
