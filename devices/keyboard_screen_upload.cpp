// The keyboard's screen frames in and out: pictures and video imported into frames, the canvas
// and the frames exported, and the uploads of the current frame or the animation over commands
// 0x23 and 0x21. Checks and the snapshot of the data run on the user-interface thread; the
// transfer runs on a worker while the modal progress box is shown; the worker is joined and the
// frames are saved on the user-interface thread afterwards.
#include <algorithm>
#include <string>

#include "device_core/trace_log.h"
#include "devices/device_worker.h"
#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "pages/control_lookup.h"
#include "pages/msg_progress_wnd.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/win/winfile.h"
#include "platform/win/winmsg.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kProgressTitle[] = L"message_text_38";
constexpr int kProgressButtonsAsLaid = 100;
constexpr wchar_t kDumpFile[] = L"data.txt";

}  // namespace

// --- Import.

void COstrelKeyboardDevice::FillCanvasFromPicture(const screen::Picture& picture) {
  ScreenWnd* canvas = m_screen.canvas;
  if (canvas == nullptr) return;
  screen::CellsOfPicture(picture, canvas->m_cells.data());
  if (ScreenSnapshot* base = canvas->m_history.At(1))
    for (int i = 0; i < kScreenCellCount; ++i) CopyCellState(base->cells[i], canvas->m_cells[i]);
  RepaintCanvas();
  StoreCanvasInFrame();
}

void COstrelKeyboardDevice::FillFrameFromPicture(const screen::Picture& picture) { FillCanvasFromPicture(picture); }

int COstrelKeyboardDevice::ImportImage(const std::wstring& path) {
  if (m_screen.canvas == nullptr || ScreenViewTab() == nullptr) return -1;
  screen::Picture picture;
  if (!screen::ReadPicture(WideToCodePage(path, CP_ACP), m_screenWidth, m_screenHeight, m_screenRotation != 0, picture))
    return -1;
  FillCanvasFromPicture(picture);
  return 0;
}

int COstrelKeyboardDevice::ImportVideo(const std::wstring& path) {
  if (m_screen.canvas == nullptr || ScreenViewTab() == nullptr) return -1;
  std::vector<screen::Picture> pictures;
  const int room = m_screen.frameLimit - m_screen.frameCount;
  switch (screen::ReadVideo(WideToCodePage(path, CP_UTF8), m_screenWidth, m_screenHeight, m_screenRotation != 0, room,
                            pictures)) {
    case screen::VideoRead::NotOpened: return 0;
    case screen::VideoRead::TooLong: return -1;
    case screen::VideoRead::Read: break;
  }
  const int old = m_screen.frameCount;
  for (std::size_t k = 0; k < pictures.size(); ++k)
    if (AddScreenFrame() != 0) return -1;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    m_screen.currentFrame = old + static_cast<int>(k);
    FillFrameFromPicture(pictures[k]);
  }
  return 0;
}

// --- Export.

bool COstrelKeyboardDevice::ExportImage(const std::wstring& path) {
  if (m_screen.canvas == nullptr || !HasUsableScreen()) return false;
  const screen::Picture picture = screen::PictureOfCells(m_screen.canvas->m_cells.data(), m_screenWidth, m_screenHeight);
  const bool ok = screen::WritePicture(WideToCodePage(path, CP_ACP), picture);
  if (!ok) DebugTrace(L"screen picture not written: " + path);
  return ok;
}

bool COstrelKeyboardDevice::ExportVideo(const std::wstring& path) {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return false;
  std::vector<screen::Picture> pictures;
  for (int i = 0; i < tab->GetCount(); ++i)
    if (auto* view = dynamic_cast<CScreenViewControlUI*>(tab->GetItemAt(i)))
      pictures.push_back(screen::PictureOfCells(view->m_cells.data(), m_screenWidth, m_screenHeight));
  // The interval is the time between frames: the rate is its inverse.
  const double fps = 1000.0 / GetFrameInterval();
  const bool ok = screen::WriteVideo(WideToCodePage(path, CP_UTF8), fps, pictures);
  if (!ok) DebugTrace(L"screen video not written: " + path);
  return ok;
}

// --- Upload.

std::vector<BYTE> COstrelKeyboardDevice::ScreenBlocks(bool allFrames) {
  std::vector<BYTE> data;
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return data;
  const int first = allFrames ? 0 : m_screen.currentFrame;
  const int last = allFrames ? tab->GetCount() - 1 : m_screen.currentFrame;
  data.reserve(screen::BlockSize(m_screenWidth, m_screenHeight) * static_cast<std::size_t>(std::max(last - first + 1, 0)));
  for (int i = first; i <= last; ++i)
    if (auto* view = dynamic_cast<CScreenViewControlUI*>(tab->GetItemAt(i)))
      screen::AppendFrameBlock(view->m_cells.data(), m_screenWidth, m_screenHeight, data);
  return data;
}

LinkResult COstrelKeyboardDevice::RunScreenUpload(const std::vector<BYTE>& data, BYTE frameCount) {
  // The settings block is made here, as WriteSettings makes it, with the frame count (and the
  // interval the caller stored); the worker only sends it.
  const bool framed = m_commandLink.IsOpen() != 0;
  keyboard::KeyboardConfigBlock block{};
  if (framed) {
    m_keptBlock[keyboard::config::kFrameCount] = frameCount;
    block = BuildSettingsBlock(0);
    KeepBlock(block);
  }
  LinkResult result = kLinkNoReply;
  CDeviceWorker worker(L"screen upload");
  HWND parent = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
  const int dpi = m_pManager != nullptr ? m_pManager->GetDPIObj()->GetDPI() : 96;
  ShowModalProgress(parent, 0, kProgressTitle, dpi, 1, kProgressButtonsAsLaid, [&] {
    const HWND box = GetProgressWndHandle();
    const bool started = worker.Start([this, box, framed, &block, &data, &result](const CDeviceWorker::StopToken&) {
      if (box != nullptr) PostMessageW(box, UWM_UPDATE_PROGRESS, 0, 0);
      if (framed) {
        m_commandLink.BeginCommand();
        SendSettingsBlock(block, 0);
        SetUploading(1);
        m_commandLink.PrepareScreenUpload();
      }
      result = m_commandLink.WriteScreenData(data.data(), static_cast<DWORD>(data.size()), box);
      m_commandLink.EndCommand();
    });
    // Without a worker nobody would end the box.
    if (!started && box != nullptr) PostMessageW(box, UWM_UPDATE_PROGRESS, 1, 0);
  });
  worker.Stop();
  SetUploading(0);
  return result;
}

int COstrelKeyboardDevice::StartFrameUpload() {
  if (m_commandLink.IsWireless()) return keyboard::kUploadRefused;
  if (CurrentFrameView() == nullptr) return keyboard::kUploadNothing;
  const LinkResult result = RunScreenUpload(ScreenBlocks(false), 1);
  SaveCurrentFrame();
  return result == kLinkSuccess ? keyboard::kUploadStarted : keyboard::kUploadRefused;
}

int COstrelKeyboardDevice::StartAnimationUpload() {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return keyboard::kUploadNothing;
  if (m_commandLink.IsWireless()) return keyboard::kUploadRefused;
  if (m_screen.animation != 0) {
    if (m_screen.frameCount > keyboard::DecodeDeviceInfo(m_deviceInfo).screenCapacity) return keyboard::kUploadOverCapacity;
    const int limit = LongUploadFlag.load() != 0 ? keyboard::kAnimationFrameLimit : keyboard::kShortAnimationFrames;
    if (m_screen.frameCount > limit) return keyboard::kUploadNeedsConfirm;
  }
  if (GetKind() != kDeviceKindKeyboard) return keyboard::kUploadNothing;
  // The interval goes to the keyboard as typed (an empty edit sends 0), within what bytes 44-45
  // carry; it stays the keyboard's interval and reaches the profile with the save.
  int interval = 0;
  if (pages::CachedPageControl(this, m_frameIntervalEdit, L"frame_interval_time_edit") != nullptr)
    interval = screen::ParseLeadingInt(m_frameIntervalEdit->GetText().GetData());
  m_frameInterval = std::clamp(interval, 0, keyboard::kFrameIntervalLimit);
  const LinkResult result =
      RunScreenUpload(ScreenBlocks(true), static_cast<BYTE>(m_screen.frameCount & 0xFF));
  SaveAllFrames();
  return result == kLinkSuccess ? keyboard::kUploadStarted : keyboard::kUploadRefused;
}

bool COstrelKeyboardDevice::DumpFrameHex() {
  if (ScreenViewTab() == nullptr) return false;
  const std::string text = screen::HexText(ScreenBlocks(true));
  const std::wstring path = GetUserDataFolder().str() + kDumpFile;
  const bool ok = platform::ReplaceFileContents(path, text);
  if (!ok) DebugTrace(L"screen data not written: " + path);
  return ok;
}
