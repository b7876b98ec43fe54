// What the main window exchanges with the audio capture and with other programs, and the
// music-light colour groups it keeps in "AudioFile.json".
//
// Copy data (WM_COPYDATA) reaches the window from inside the process (the capture's spectrum
// and notices) and from other programs through the message channel, which hands the window a
// peer handle as wParam. Accepted:
//   dwData 1  the spectrum: exactly 2000 bytes, from inside the process only;
//   dwData 2  outside light data: exactly 24 bytes, from inside the process or from a peer;
//   dwData 3, 4, 5  the capture's notices and our own export: from inside the process only,
//             nothing is done with them.
// A block without data (size 0 or no pointer) is nothing; anything else is refused with a
// trace line naming the peer, the message, dwData and the size.
#include "app/main_wnd_cooperation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/capture/audio_recorder.h"
#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"

// Three flows run through one window here. Copied blocks are judged first, then copied into the
// window's buffers and passed to the keyboard devices, a spectrum block only after it is turned
// into band levels. A fixed device table goes out the other way, to a window found by its title.
// The music-light styles live in m_audioDevice as JSON and in m_audioStyle as a struct; loading
// must come first because it sets the path that saving and resetting use. This counter holds the
// spectrum blocks received since levels were last due, so it paces what the keyboard gets.
int g_keyboardSpectrumCount = 0;

namespace {

constexpr char kDeviceKey[] = "Device";
constexpr char kAudioLightInfoKey[] = "AudioLightInfo";
constexpr char kGroupKey[] = "nAudioStyle";
// Both tables are indexed by the same group number from 0, but the key texts count differently:
// group 0 is stored under "nStyleName1" and "nStyleR0". The texts are the file's format, so
// changing one loses the values users have already saved.
constexpr const char* kNameKeys[kAudioStyleGroups] = {"nStyleName1", "nStyleName2", "nStyleName3", "nStyleName4"};
constexpr const char* kLevelKeys[kAudioStyleGroups][3] = {{"nStyleR0", "nStyleG0", "nStyleB0"},
                                                           {"nStyleR1", "nStyleG1", "nStyleB1"},
                                                           {"nStyleR2", "nStyleG2", "nStyleB2"},
                                                           {"nStyleR3", "nStyleG3", "nStyleB3"}};

// The pointer leads into s itself, so writing through it changes s, and it lasts no longer than s.
// The group must lie between 0 and kAudioStyleGroups - 1; nothing checks it here.
DuiLib::CDuiString* NameOf(AudioStyleInfo& s, int group) {
  DuiLib::CDuiString* names[kAudioStyleGroups] = {&s.name1, &s.name2, &s.name3, &s.name4};
  return names[group];
}

std::wstring DefaultAudioFilePath() { return GetDefaultDataFolder() + L"AudioFile" + L".json"; }

// The default copy's document when it reads as an object; null otherwise (with a trace).
Json::Value ReadDefaultAudioFile() {
  // Callers need only test isObject() on the result: a missing file, a damaged one and a document
  // of another JSON type all come back as null.
  Json::Value doc = ReadJsonFile(DefaultAudioFilePath());
  if (!doc.isObject()) {
    DebugTrace(L"AudioFile.json: the default copy " + DefaultAudioFilePath() +
               L" is missing or damaged; the user's file is left as it is\n");
    return Json::Value();
  }
  return doc;
}

// Keeps a user file that exists but cannot be read before it is written over; false when it
// could not be kept (then it must not be written).
bool KeepUnreadableFile(const std::wstring& path) {
  // A file that does not exist has nothing to keep, so the caller may create it.
  if (!::PathFileExistsW(path.c_str())) return true;
  if (ReadJsonFile(path).isObject()) return true;
  if (KeepDamagedFile(path)) return true;
  DebugTrace(L"AudioFile.json: " + path + L" cannot be read and could not be kept aside; not written\n");
  return false;
}

// Writes v with its lowest byte first, whatever the byte order of the machine: 0x7A3C becomes 3C
// 7A 00 00. The cast to unsigned keeps the shifts well defined for negative values. The caller
// must leave four bytes from offset on within the block.
void PutInt32(std::array<BYTE, kDeviceTableExportBytes>& block, std::size_t offset, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<BYTE>(u >> (8 * i));
}

}  // namespace

// The device-tab template rows in table order: VID, PID and kind.
const DeviceTableRow kDeviceTableExportRows[kDeviceTableExportRowCount] = {
    {0x7A3C, 0x221C, 2}, {0x7A3C, 0x22AB, 1}, {0x7A3C, 0x1004, 3}, {0, 0, 7}};

// Five head values of four bytes fill bytes 0 to 19, the last of them being the row count. Each
// row then takes 12 bytes, so row 2 starts at 20 + 24 = 44 with its vendor ID, followed by the
// product ID at 48 and the kind at 52. The block starts zeroed, so a byte no value covers stays 0.
std::array<BYTE, kDeviceTableExportBytes> BuildDeviceTableExport() {
  std::array<BYTE, kDeviceTableExportBytes> block{};
  const std::int32_t head[] = {2, 3, 0, 2, kDeviceTableExportRowCount};
  for (std::size_t i = 0; i < std::size(head); ++i) PutInt32(block, 4 * i, head[i]);
  for (int r = 0; r < kDeviceTableExportRowCount; ++r) {
    const DeviceTableRow& row = kDeviceTableExportRows[r];
    PutInt32(block, 20 + 12 * r, row.vendorId);
    PutInt32(block, 24 + 12 * r, row.productId);
    PutInt32(block, 28 + 12 * r, row.kind);
  }
  return block;
}

// Decides from the number, the size and the origin alone, without touching the data. Sizes must
// match exactly, because OnCopyData copies a fixed number of bytes on the strength of this
// verdict.
CopyDataVerdict JudgeCopyData(ULONG_PTR dwData, DWORD cbData, bool fromPeer) {
  // A peer gets this single way in; even a spectrum block of the right size is refused when it
  // comes from one.
  if (fromPeer) {
    return dwData == kCopyDataExternalLight && cbData == kExternalLightBytes ? CopyDataVerdict::ExternalLight
                                                                             : CopyDataVerdict::Refused;
  }
  switch (dwData) {
    case kCopyDataSpectrum:
      return cbData == kSpectrumBytes ? CopyDataVerdict::Spectrum : CopyDataVerdict::Refused;
    case kCopyDataExternalLight:
      return cbData == kExternalLightBytes ? CopyDataVerdict::ExternalLight : CopyDataVerdict::Refused;
    case kCopyDataCaptureStopping:
    case kCopyDataCaptureStarting:
    case kCopyDataDeviceTable:
      return CopyDataVerdict::Ignored;
    default:
      return CopyDataVerdict::Refused;
  }
}

// Sample deviation in whole numbers: the mean is cut down before the differences are taken, and
// the quotient before the root. For 2, 4, 4, 6 the mean is 16 / 4 = 4, the squares add up to 8, 8
// / 3 gives 2, and the root 1.41 is stored as 1.
void CMainWnd::ComputeMeanAndDeviation(std::span<const int> values, int& mean, int& deviation) {
  const int count = static_cast<int>(values.size());
  if (count == 0) {
    mean = 0;
    deviation = 0;
    return;
  }
  // Sums of 32 bits and unsigned divisions; a negative value counts as 0.
  auto value = [&](int i) { return static_cast<std::uint32_t>(values[i] < 0 ? 0 : values[i]); };
  std::uint32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += value(i);
  const std::uint32_t m = sum / static_cast<std::uint32_t>(count);
  mean = static_cast<int>(m);
  // One value has no spread, and the division by count - 1 below would be a division by zero.
  if (count == 1) {
    deviation = 0;
    return;
  }
  std::uint32_t squares = 0;
  for (int i = 0; i < count; ++i) {
    // The difference is taken in signed 64 bits, since a value below the mean would wrap round in
    // unsigned arithmetic.
    const std::int64_t d = static_cast<std::int64_t>(value(i)) - m;
    squares += static_cast<std::uint32_t>(d * d);
  }
  deviation = static_cast<int>(std::sqrt(static_cast<double>(squares / static_cast<std::uint32_t>(count - 1))));
}

// The audio recorder -----------------------------------------------------------------------

void CMainWnd::StartAudioRecorder() {
  CAudioRecorImpl* recorder = CSingleton<CAudioRecorImpl>::GetInstance();
  // Command 0 hands over the window handle before command 1 is sent. The parameter has 32 bits;
  // the handle survives the cast because Windows uses only the low 32 bits of window handles, even
  // in 64-bit processes.
  recorder->AudioCommand(AUDIO_COMMAND_MAGIC, 0,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_hWnd))));
  recorder->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);
}

void CMainWnd::StopAudioRecorder() { CSingleton<CAudioRecorImpl>::GetInstance()->AudioCommand(AUDIO_COMMAND_MAGIC, 2, 0); }

// Copy data --------------------------------------------------------------------------------

LRESULT CMainWnd::OnCopyData(WPARAM wParam, LPARAM lParam) {
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // The result is 0 on every path, so a sender cannot tell from it whether its block was taken.
  if (!cds || cds->cbData == 0 || !cds->lpData) return 0;
  const HWND sender = reinterpret_cast<HWND>(wParam);
  const bool fromPeer = platform::IsPeerWindow(sender);
  switch (JudgeCopyData(cds->dwData, cds->cbData, fromPeer)) {
    case CopyDataVerdict::Spectrum:
      // The sender's memory may be read only while this message is being handled, so the block is
      // copied into a member before it is used.
      std::memcpy(m_spectrum.data(), cds->lpData, kSpectrumBytes);
      OnSpectrumData();
      break;
    case CopyDataVerdict::ExternalLight:
      std::memcpy(m_externalLight.data(), cds->lpData, kExternalLightBytes);
      OnExternalLightData();
      break;
    case CopyDataVerdict::Ignored:
      break;
    case CopyDataVerdict::Refused:
      DebugTrace(L"WM_COPYDATA refused: from " +
                 (fromPeer ? L"peer \"" + platform::PeerWindowName(sender) + L"\"" : std::wstring(L"this process")) +
                 L", message " + std::to_wstring(WM_COPYDATA) + L", dwData " + std::to_wstring(cds->dwData) +
                 L", " + std::to_wstring(cds->cbData) + L" bytes\n");
      break;
  }
  return 0;
}

void CMainWnd::OnSpectrumData() {
  ++g_keyboardSpectrumCount;
  std::array<int, kSpectrumValues> diff{};
  for (int i = 0; i < kSpectrumValues; ++i) {
    // The bands are built from how much each bin changed since the previous block, not from its
    // level, so a steady tone gives 0. Two int values can lie further apart than an int can hold,
    // hence the 64-bit difference and the cap on the next line.
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(m_spectrum[i]) - m_prevSpectrum[i]);
    diff[i] = static_cast<int>(std::min<std::int64_t>(d, std::numeric_limits<int>::max()));
  }
  // Done before the device loop and whether or not a keyboard is connected, so the next difference
  // is again between neighbouring blocks.
  m_prevSpectrum = m_spectrum;
  // Only the first kMusicBufferLevels entries are filled below; the rest stay 0, although the
  // device is given the full length.
  std::array<int, kSpectrumValues> out{};
  for (const HidInterfaceRecord& entry : CopyFoundDevices()) {
    if (entry.m_connected != 1) continue;
    if (entry.m_kind != kDeviceKindKeyboard && entry.m_kind != kDeviceKindKeyboardReceiver) continue;
    // Band b: bins 5b .. 5b + 3; bin 5b + 4 belongs to no band.
    for (int b = 0; b < kMusicBufferLevels; ++b) {
      int mean = 0;
      int deviation = 0;
      // With changes of 4, 8, 0 and 5 in its four bins, a band gets 17 / 4 = 4.
      ComputeMeanAndDeviation(std::span<const int>(&diff[5 * b], 4), mean, deviation);
      m_keyboardBands[b] = mean;
    }
    std::copy(m_keyboardBands.begin(), m_keyboardBands.end(), out.begin());
    // Levels are due on the third block: counts 1 and 2 only refresh the bands. The count also
    // rises while no keyboard is connected, so after a longer pause the first block with one
    // connected is due at once.
    if (g_keyboardSpectrumCount > 2) {
      if (m_currentKeyboard >= 0 && m_currentKeyboard < static_cast<int>(m_keyboardDevices.size())) {
        if (COstrelUSBDevice* keyboard = m_keyboardDevices[m_currentKeyboard])
          keyboard->SetMusicSpectrum(out.data(), kSpectrumValues);
      }
      g_keyboardSpectrumCount = 0;
    }
  }
}

// Outside light data goes to the first keyboard in the list, whereas the spectrum goes to the
// current one.
void CMainWnd::OnExternalLightData() {
  if (m_keyboardDevices.empty() || !m_keyboardDevices.front()) return;
  m_keyboardDevices.front()->SetExternalLightData(m_externalLight.data(), kOutsideLightValues);
}

void CMainWnd::ExportLightTable() {
  const HWND target = ::FindWindowW(nullptr, kExportWindowTitle);
  if (!target) return;
  // The block can be a local variable because SendMessageW returns only after the target window
  // has handled the message.
  std::array<BYTE, kDeviceTableExportBytes> block = BuildDeviceTableExport();
  COPYDATASTRUCT cds;
  cds.dwData = kCopyDataDeviceTable;
  cds.cbData = kDeviceTableExportBytes;
  cds.lpData = block.data();
  ::SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&cds));
}

void CMainWnd::SendMusicStyleColor(const AudioStyleInfo&) {}

// "AudioFile.json" --------------------------------------------------------------------------

void CMainWnd::LoadAudioFile() {
  const std::wstring folder = GetUserDataFolder();
  if (!folder.empty()) m_audioFilePath = (folder + L"AudioFile.json").c_str();
  const std::wstring path = m_audioFilePath.str();
  // Cleared first, so null afterwards means that the user's file gave no "Device" object and the
  // default copy is needed.
  m_audioDevice = Json::Value();
  if (!path.empty()) {
    const Json::Value doc = ReadJsonFile(path);
    const Json::Value& device = JsonMember(doc, kDeviceKey);
    if (device.isObject()) m_audioDevice = device;
  }
  if (m_audioDevice.isNull()) {
    const Json::Value defaults = ReadDefaultAudioFile();
    if (defaults.isObject()) {
      if (path.empty()) {
        DebugTrace(L"AudioFile.json: no user data folder; the default is used and nothing is written\n");
      } else if (KeepUnreadableFile(path)) {
        WriteJsonFile(path, defaults);
      }
      m_audioDevice = JsonMember(defaults, kDeviceKey);
    }
  }
  // Called for its effect on m_audioStyle; the returned copy is not needed here.
  ReadAudioStyle();
}

// Rebuilds the struct from m_audioDevice. Without an "AudioLightInfo" member the style keeps its
// initial values, and these still replace m_audioStyle.
AudioStyleInfo CMainWnd::ReadAudioStyle() {
  AudioStyleInfo style;
  const Json::Value& info = JsonMember(m_audioDevice, kAudioLightInfoKey);
  if (!info.isNull()) {
    style.group = JsonByteOf(info, kGroupKey);
    for (int g = 0; g < kAudioStyleGroups; ++g) {
      *NameOf(style, g) = Utf8ToDuiString(JsonText(JsonMember(info, kNameKeys[g]))).c_str();
      for (int c = 0; c < 3; ++c) style.levels[g][c] = JsonByteOf(info, kLevelKeys[g][c]);
    }
  }
  m_audioStyle = style;
  return style;
}

// Changes memory only; the file follows when SaveAudioFile runs.
void CMainWnd::WriteAudioStyle(const AudioStyleInfo& style) {
  m_audioStyle = style;
  Json::Value info(Json::objectValue);
  info[kGroupKey] = static_cast<Json::Int>(style.group);
  // NameOf needs an object it may change, and style is const.
  AudioStyleInfo copy = style;
  for (int g = 0; g < kAudioStyleGroups; ++g) {
    info[kNameKeys[g]] = WideToUtf8(NameOf(copy, g)->str());
    for (int c = 0; c < 3; ++c) info[kLevelKeys[g][c]] = static_cast<Json::Int>(style.levels[g][c]);
  }
  JsonObjectMember(m_audioDevice, kAudioLightInfoKey) = info;
}

void CMainWnd::SaveAudioFile() {
  const std::wstring path = m_audioFilePath.str();
  if (path.empty()) {
    DebugTrace(L"AudioFile.json: no user data folder; the music styles are not saved\n");
    return;
  }
  // Must come before the write, which would otherwise destroy the unreadable content.
  if (!KeepUnreadableFile(path)) return;
  // The file is read again so that only "Device" is replaced and its other top-level members
  // survive. A file that is missing or unreadable starts from an empty object.
  Json::Value doc = ReadJsonFile(path);
  if (!doc.isObject()) doc = Json::Value(Json::objectValue);
  doc[kDeviceKey] = m_audioDevice;
  if (WriteJsonFile(path, doc) != 0) DebugTrace(L"AudioFile.json: " + path + L" could not be written\n");
}

void CMainWnd::ResetAudioFile() {
  const Json::Value defaults = ReadDefaultAudioFile();
  if (!defaults.isObject()) return;  // the user's file and the styles stay
  const std::wstring path = m_audioFilePath.str();
  if (path.empty()) {
    DebugTrace(L"AudioFile.json: no user data folder; the reset writes nothing\n");
  } else if (WriteJsonFile(path, defaults) != 0) {
    DebugTrace(L"AudioFile.json: " + path + L" could not be written\n");
  }
  // Taken over even when the write failed or there is no path, so the running program shows the
  // default styles either way.
  m_audioDevice = JsonMember(defaults, kDeviceKey);
  ReadAudioStyle();
}
