// The main window's copy data, spectrum bands, device-table export and "AudioFile.json".
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/main_wnd_cooperation.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/json_file.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/support/channel_peer.h"

using pellix::test::FakeDevice;
using pellix::test::MainWindowEnvironment;
using pellix::test::MainWindowHost;

namespace {

// A keyboard that keeps what the main window hands it.
class RecordingKeyboard : public FakeDevice {
 public:
  RecordingKeyboard() : FakeDevice(kDeviceKindKeyboard, {0}) {}
  // Takes copies, so a test can compare the levels long after the call that brought them; the size
  // of the list is the number of calls.
  void SetMusicSpectrum(const int* levels, int count) override {
    spectra.emplace_back(levels, levels + count);
  }
  void SetExternalLightData(const int* values, int count) override { external.emplace_back(values, values + count); }
  std::vector<std::vector<int>> spectra;
  std::vector<std::vector<int>> external;
};

HidInterfaceRecord KeyboardEntry(WORD kind, WORD connected) {
  HidInterfaceRecord r;
  r.m_kind = kind;
  r.m_connected = connected;
  return r;
}

// Looks for the text as a substring of a single captured line; a text spread over two lines is not
// found.
bool Traced(const platform::TraceCapture& trace, const std::wstring& text) {
  for (const auto& line : trace.Lines())
    if (line.find(text) != std::wstring::npos) return true;
  return false;
}

// Runs a real main window with one recording keyboard and feeds it WM_COPYDATA blocks. Tests read
// the outcome from three places: the keyboard's recorded calls, the global frame counter and the
// window's own bands.
class CopyDataTest : public ::testing::Test {
 protected:
  CopyDataTest() {
    m_keyboard = new RecordingKeyboard;
    // The interface list is this fixture's alone: a hot-plug pass would find none of its entries
    // present and mark them removed.
    CMainWndTestAccess::StopHotPlug(m_host.Window());
    // The window's light-sync thread runs: the list grows under its lock, as tab creation does it.
    m_host.Window().AddToDeviceList(m_host.Window().KeyboardDevices(), m_keyboard);
    CMainWndTestAccess::CurrentKeyboard(m_host.Window()) = 0;
    // The connected mouse comes first, so a keyboard is found only by looking past the first
    // entry.
    CMainWndTestAccess::Found(m_host.Window()) = {KeyboardEntry(kDeviceKindMouse, 1),
                                                   KeyboardEntry(kDeviceKindKeyboard, 1)};
    // The counter is a global and outlives the window of the test before; left at 1 or 2, it would
    // shift which frame counts as the third.
    g_keyboardSpectrumCount = 0;
  }
  ~CopyDataTest() override {
    // The window goes first: its device list holds the bare pointer, and its light-sync thread may
    // still use it. The keyboard stays the fixture's to delete.
    m_host.Destroy();
    delete m_keyboard;
  }

  // Sends the block and waits for the window's answer, so the structure can live on this stack
  // frame. The cast is there because lpData is not a const pointer. The size is passed on as
  // given, even when it does not fit the data, which the refusal cases need.
  LRESULT Copy(ULONG_PTR dwData, DWORD size, const void* data, HWND sender = nullptr) {
    COPYDATASTRUCT cds;
    cds.dwData = dwData;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    return m_host.Send(WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
  }
  // 500 values of 4 bytes make the 2000 bytes that the window takes as one frame.
  void Spectrum(const std::array<int, 500>& frame) { Copy(1, 2000, frame.data()); }

  // Members are built in this order and destroyed in reverse, so the environment is there before
  // the window and outlasts it.
  MainWindowEnvironment m_env;
  MainWindowHost m_host;
  RecordingKeyboard* m_keyboard = nullptr;
};

// Every case sends one block and checks all three outcomes, so a refused block that still had an
// effect would fail too. kNothing means neither an effect nor a refusal in the trace.
TEST_F(CopyDataTest, OnlyTheAllowedBlocksOfEachOriginAreTakenIn) {
  enum Effect { kSpectrum, kExternal, kNothing, kRefused };
  struct Case {
    ULONG_PTR dwData;
    DWORD size;
    bool peer;
    bool withData;
    Effect effect;
  };
  // The window's own handle may send ids 1 to 5, each with one exact size; a peer may send only id
  // 2 with 24 bytes. A block without data is passed over quietly before id and origin count: id 7
  // from a peer is refused with data in other rows' manner, but leaves no trace here.
  const Case cases[] = {
      {1, 2000, false, true, kSpectrum}, {1, 1999, false, true, kRefused}, {1, 2004, false, true, kRefused},
      {2, 24, false, true, kExternal},   {2, 28, false, true, kRefused},   {2, 20, false, true, kRefused},
      {3, 2000, false, true, kNothing},  {4, 2000, false, true, kNothing}, {5, 1024, false, true, kNothing},
      {0, 24, false, true, kRefused},    {6, 24, false, true, kRefused},
      {2, 24, true, true, kExternal},    {2, 28, true, true, kRefused},    {1, 2000, true, true, kRefused},
      {3, 2000, true, true, kRefused},   {4, 2000, true, true, kRefused},  {5, 1024, true, true, kRefused},
      {9, 24, true, true, kRefused},
      // No data: a size of 0 or no pointer.
      {1, 0, false, true, kNothing},     {2, 24, false, false, kNothing},  {2, 0, true, true, kNothing},
      {3, 2000, false, false, kNothing}, {7, 24, true, false, kNothing},
  };
  const HWND peer = platform::PeerWindow(L"4242", L"");
  // Longer than the largest size in the table, 2004, so each declared size stays inside the
  // buffer.
  std::vector<char> block(4096, 1);
  for (const Case& c : cases) {
    platform::TraceCapture trace;
    const auto external = m_keyboard->external.size();
    // The counter is compared with a fixed 0 or 1, so it starts from 0 in each case. The
    // keyboard's list is not cleared and is therefore compared with its length before the send.
    g_keyboardSpectrumCount = 0;
    // The answer is 0 for accepted and refused blocks alike, so a sender cannot tell them apart by
    // it.
    EXPECT_EQ(Copy(c.dwData, c.size, c.withData ? block.data() : nullptr, c.peer ? peer : m_host.Handle()), 0);
    const std::string what = std::to_string(c.dwData) + "/" + std::to_string(c.size) + (c.peer ? " peer" : "");
    EXPECT_EQ(g_keyboardSpectrumCount, c.effect == kSpectrum ? 1 : 0) << what;
    EXPECT_EQ(m_keyboard->external.size(), external + (c.effect == kExternal ? 1 : 0)) << what;
    EXPECT_EQ(Traced(trace, L"WM_COPYDATA refused"), c.effect == kRefused) << what;
    // A refusal of a peer's block must also name the peer, here by the channel name given to
    // PeerWindow.
    if (c.effect == kRefused && c.peer) {
      EXPECT_TRUE(Traced(trace, L"peer \"4242\"")) << what;
    }
  }
  // The outside light data reaches the first keyboard as six values.
  ASSERT_FALSE(m_keyboard->external.empty());
  // 24 bytes are six 4-byte integers, and four bytes of 1 read as 0x01010101.
  EXPECT_EQ(m_keyboard->external.back(), std::vector<int>(6, 0x01010101));
}

// Sends the same frame three times. The first differs from the empty start, the other two from
// nothing, and only the third leads to a call on the keyboard.
TEST_F(CopyDataTest, EveryThirdFrameReachesTheCurrentKeyboardWithTheBandsOfItsDifference) {
  std::array<int, 500> f{};
  for (int i = 0; i < 500; ++i) f[i] = i * 8;
  Spectrum(f);
  // Band b: the mean of the first four of its five bins' differences to the frame before.
  EXPECT_EQ(CMainWndTestAccess::Bands(m_host.Window())[0], (0 + 8 + 16 + 24) / 4);
  // Band 24 starts at bin 24 * 5 = 120. Its four bins hold 960, 968, 976 and 984, so the mean is
  // 3888 / 4 = 972.
  EXPECT_EQ(CMainWndTestAccess::Bands(m_host.Window())[24], (120 + 121 + 122 + 123) * 8 / 4);
  Spectrum(f);
  // The bands are worked out anew for each frame, not just for the third: an equal frame brings
  // them to 0 at once.
  EXPECT_EQ(CMainWndTestAccess::Bands(m_host.Window())[24], 0);
  EXPECT_TRUE(m_keyboard->spectra.empty());
  Spectrum(f);
  ASSERT_EQ(m_keyboard->spectra.size(), 1u);
  // The keyboard gets 500 levels although there are only 25 bands.
  EXPECT_EQ(m_keyboard->spectra[0], std::vector<int>(500, 0));
  // Handing the levels on starts the count again, so the next call comes three frames later.
  EXPECT_EQ(g_keyboardSpectrumCount, 0);
}

// Uses the fifth bin of each band alone and then the first bin alone, to show which of them a
// band's mean takes in.
TEST_F(CopyDataTest, BinsOutsideTheBandsChangeNoLevel) {
  std::array<int, 500> lastBins{};
  std::array<int, 500> firstBins{};
  for (int b = 0; b < 25; ++b) {
    lastBins[5 * b + 4] = 5000;
    firstBins[5 * b] = 400;
  }
  const std::array<int, 500> zero{};
  // Frames three and six are the ones handed on. Each follows a zero frame, so its difference
  // equals the frame itself: 5000 in bins that no band counts, then 400 in bins that do.
  for (const auto& frame : {zero, zero, lastBins, zero, zero, firstBins}) Spectrum(frame);
  ASSERT_EQ(m_keyboard->spectra.size(), 2u);
  // Bins 5b + 4 alone: every band 0; bins 5b: 400 / 4 (against the frame of the other bins).
  EXPECT_EQ(m_keyboard->spectra[0], std::vector<int>(500, 0));
  // Only the first 25 levels carry bands; the other 475 stay 0.
  std::vector<int> expected(500, 0);
  for (int b = 0; b < 25; ++b) expected[b] = 100;
  EXPECT_EQ(m_keyboard->spectra[1], expected);
}

// The levels are handed on when a keyboard or receiver entry is connected and the current index
// names a keyboard in the list. A connected mouse does not stand in for a keyboard, and the list
// here has index 0 only, so 1 and -1 both give no call.
TEST_F(CopyDataTest, KeyboardEntriesAndIndexDecideWhetherTheLevelsAreHandedOn) {
  struct Case {
    std::vector<HidInterfaceRecord> found;
    int current;
    std::size_t calls;  // after nine frames
  };
  const Case cases[] = {
      // Wired and receiver entry connected: still one call per three frames.
      {{KeyboardEntry(kDeviceKindKeyboard, 1), KeyboardEntry(kDeviceKindKeyboardReceiver, 1)}, 0, 3},
      {{KeyboardEntry(kDeviceKindKeyboardReceiver, 1)}, 0, 3},
      {{KeyboardEntry(kDeviceKindKeyboard, 0), KeyboardEntry(kDeviceKindMouse, 1)}, 0, 0},
      {{KeyboardEntry(kDeviceKindKeyboard, 1)}, 1, 0},
      {{KeyboardEntry(kDeviceKindKeyboard, 1)}, -1, 0},
  };
  for (const Case& c : cases) {
    m_keyboard->spectra.clear();
    // Starting from 0 makes nine frames exactly three full groups of three.
    g_keyboardSpectrumCount = 0;
    CMainWndTestAccess::Found(m_host.Window()) = c.found;
    CMainWndTestAccess::CurrentKeyboard(m_host.Window()) = c.current;
    std::array<int, 500> f{};
    for (int i = 0; i < 9; ++i) {
      f[1] = i * 100;
      Spectrum(f);
    }
    EXPECT_EQ(m_keyboard->spectra.size(), c.calls) << c.found.size() << " entries, index " << c.current;
  }
}

// The deviation divides by one less than the number of values: for 8192, 0, 0, 0 the squares add
// up to 50331648, a third of that is 16777216, and its root is 4096. The pair -5, 5 fits a count
// of -5 as 0: the mean 2.5 is cut to 2 and the deviation 3.5 to 3. No value or a single one gives
// a deviation of 0, so there is no division by zero.
TEST(ComputeMeanAndDeviationTest, MeanAndTruncatedDeviation) {
  struct Case {
    std::vector<int> values;
    int mean;
    int deviation;
  };
  const Case cases[] = {
      {{}, 0, 0}, {{7}, 7, 0}, {{2, 4, 4, 4, 5, 5, 7, 9}, 5, 2}, {{-5, 5}, 2, 3}, {{8192, 0, 0, 0}, 2048, 4096},
  };
  for (const Case& c : cases) {
    // Neither result can be -1 in the table, so an output left unwritten shows up as a failure.
    int mean = -1;
    int deviation = -1;
    CMainWnd::ComputeMeanAndDeviation(c.values, mean, deviation);
    EXPECT_EQ(mean, c.mean) << c.values.size();
    EXPECT_EQ(deviation, c.deviation) << c.values.size();
  }
}

// Other programs over the channel ---------------------------------------------------------------

std::string Golden() {
  // The 17 integers fill the first 68 bytes. The rest stays zero and is compared as well, so the
  // block must arrive at its full 1024 bytes with a cleared tail.
  std::string g(1024, '\0');
  const std::int32_t values[] = {2, 3, 0, 2, 4, 0x7A3C, 0x221C, 2, 0x7A3C, 0x22AB, 1, 0x7A3C, 0x1004, 3, 0, 0, 7};
  std::memcpy(g.data(), values, sizeof(values));  // little endian
  return g;
}

// Adds the message channel to the window fixture. The base class is built first, so the window
// already exists when the channel starts; the channel stops in this destructor's body, before the
// folder and then the window go away.
class ChannelTest : public CopyDataTest {
 protected:
  ChannelTest() { platform::StartMessageChannel(MessagesFromOtherPrograms()); }
  ~ChannelTest() override { platform::StopMessageChannel(); }
  // As a member it is built before the constructor body runs, so the channel starts inside this
  // test's own folder.
  test_support::ScopedChannelFolder m_folder;
};

// The export looks for its receiver by window title at the time of the message: with only
// "Somebody" announced it sends nothing, and once "Quorlan" is there the same message reaches that
// peer alone.
TEST_F(ChannelTest, TheDeviceTableGoesToTheAnnouncedQuorlanWindowOnly) {
  test_support::ChannelPeer other("900000001");
  other.Announce({"Somebody"});
  // No window of that title anywhere: nothing is sent.
  m_host.Send(UWM_EXPORT_LIGHT_MSG);
  EXPECT_EQ(other.Receive(0, 50), 0);

  test_support::ChannelPeer quorlan("900000002");
  quorlan.Announce({"Quorlan"});
  m_host.Send(UWM_EXPORT_LIGHT_MSG);
  ASSERT_EQ(quorlan.Receive(1, 2000), 1);
  ASSERT_EQ(quorlan.CopyData().size(), 1u);
  const platform::CopyDataFrame& got = quorlan.CopyData()[0];
  EXPECT_EQ(got.dwData, 5u);
  EXPECT_EQ(got.title, L"Quorlan");
  // The block carries the sending program's channel name, so the receiver can tell whom it came
  // from.
  EXPECT_EQ(got.sender, platform::OwnChannelName());
  EXPECT_EQ(got.bytes, Golden());
  EXPECT_EQ(other.Receive(0, 20), 0);
}

// Each export is a blocking Send to the window, so the time of the loop is the time the window's
// thread was held up. The limit of 60 s equals 300 sends of 200 ms each.
TEST_F(ChannelTest, APeerThatReadsNothingNeverHoldsTheWindowUp) {
  test_support::ChannelPeer stuck("900000003", 4096);
  stuck.Announce({"Quorlan"});
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) m_host.Send(UWM_EXPORT_LIGHT_MSG);
  // The peer's buffer is full after a few blocks: a send that waited for it would hang here, and
  // one that waited even 200 ms per block for a reply would take a minute. A loaded sanitizer
  // run needs some seconds for the 300 sends.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The spectrum goes out before the light data. Once the light data has arrived, the earlier block
// has had its turn as well, which gives the check on the counter its meaning.
TEST_F(ChannelTest, LightDataFromAPeerReachesTheKeyboardAndASpectrumFromOneDoesNot) {
  test_support::ChannelPeer peer("900000004");
  const std::int32_t light[6] = {1, 2, 3, 4, 5, 6};
  std::string bytes(reinterpret_cast<const char*>(light), sizeof(light));
  const std::string us = platform::ToUtf8(platform::OwnChannelName());
  platform::TraceCapture trace;
  // 2000 bytes is the right size for id 1, so the origin alone is the ground for refusal.
  ASSERT_TRUE(peer.SendCopyData(us, kProductName, 1, std::string(2000, '\1')));
  ASSERT_TRUE(peer.SendCopyData(us, kProductName, 2, bytes));
  // The window handles peer blocks only while messages are pumped. The deadline turns a lost block
  // into a failed check instead of an endless loop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (m_keyboard->external.empty() && std::chrono::steady_clock::now() < until) pellix::test::DuiHost::Pump();
  ASSERT_EQ(m_keyboard->external.size(), 1u);
  EXPECT_EQ(m_keyboard->external[0], (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(g_keyboardSpectrumCount, 0);
  EXPECT_TRUE(Traced(trace, L"peer \"900000004\""));
}

// "AudioFile.json" ------------------------------------------------------------------------------

constexpr char kDefaultAudioFile[] = R"({
  "Device": {
    "AudioLightInfo": {
      "nAudioStyle": 1,
      "nStyleName1": "Default one", "nStyleName2": "Default two", "nStyleName3": "Default three",
      "nStyleName4": "Default four",
      "nStyleR0": 9, "nStyleG0": 0, "nStyleB0": 0, "nStyleR1": 0, "nStyleG1": 9, "nStyleB1": 0,
      "nStyleR2": 0, "nStyleG2": 0, "nStyleB2": 9, "nStyleR3": 9, "nStyleG3": 9, "nStyleB3": 9
    },
    "DefaultExtra": 5
  },
  "Version": 1
})";

// Works on a CMainWnd object that never becomes a window: loading, changing and saving the audio
// style needs only the environment's folder, which is why the environment is declared first.
class AudioFileTest : public ::testing::Test {
 protected:
  std::wstring UserPath() { return m_env.Folder().Path() + L"data/Brevik R210-NX/AudioFile.json"; }
  std::wstring DefaultPath() { return m_env.Folder().Path() + L"DefaultData/AudioFile.json"; }
  void WriteDefault(const std::string& text) { m_env.Folder().Write(L"DefaultData/AudioFile.json", text); }
  void WriteUser(const std::string& text) { m_env.Folder().Write(L"data/Brevik R210-NX/AudioFile.json", text); }
  static std::string Bytes(const std::wstring& path) { return ReadFileToString(path); }

  MainWindowEnvironment m_env;
  CMainWnd m_window;
};

// A user file is unusable when it does not parse or has no "Device" object. Only the one that does
// not parse is put aside as ".damaged", byte for byte; the valid but unfit ones are simply
// replaced.
TEST_F(AudioFileTest, AMissingOrUnusableUserFileIsReplacedByTheDefault) {
  struct Case {
    const char* name;
    const char* user;  // null: no file
    bool keptDamaged;
  };
  const Case cases[] = {
      {"missing", nullptr, false},
      {"without Device", R"({"Other": 1})", false},
      {"Device not an object", R"({"Device": "text"})", false},
      {"damaged", "{\"Device\": {", true},
  };
  for (const Case& c : cases) {
    // Each case starts with neither a user file nor a ".damaged" one, so nothing left by the case
    // before can satisfy its checks.
    WriteDefault(kDefaultAudioFile);
    ::DeleteFileW(UserPath().c_str());
    ::DeleteFileW((UserPath() + L".damaged").c_str());
    if (c.user) WriteUser(c.user);
    m_window.LoadAudioFile();
    // The default is parsed and written out again, not copied, so the comparison is with its
    // rewritten text and not with its raw bytes.
    EXPECT_EQ(Bytes(UserPath()), JsonFileText(ReadJsonFile(DefaultPath()))) << c.name;
    EXPECT_EQ(::PathFileExistsW((UserPath() + L".damaged").c_str()) != FALSE, c.keptDamaged) << c.name;
    if (c.keptDamaged) {
      EXPECT_EQ(Bytes(UserPath() + L".damaged"), c.user);
    }
    const AudioStyleInfo& s = m_window.GetAudioStyle();
    EXPECT_EQ(s.group, 1) << c.name;
    EXPECT_EQ(s.name3, DuiLib::CDuiString(L"Default three"));
    // The first index is the group, the second the colour in the order R, G, B: this is nStyleB2,
    // the next one nStyleR3.
    EXPECT_EQ(s.levels[2][2], 9);
    EXPECT_EQ(s.levels[3][0], 9);
  }
}

TEST_F(AudioFileTest, AUserFileWithDeviceIsReadAsItIs) {
  WriteDefault(kDefaultAudioFile);
  // The escaped name also guards the byte comparison below: a load that wrote the file back could
  // change the escapes or the spacing.
  const std::string user =
      R"({"Device": {"AudioLightInfo": {"nAudioStyle": 258, "nStyleName2": "\u7b2c\u4e8c\u7ec4", "nStyleG1": 7}}})";
  WriteUser(user);
  m_window.LoadAudioFile();
  EXPECT_EQ(Bytes(UserPath()), user);
  const AudioStyleInfo& s = m_window.GetAudioStyle();
  // 258 is 0x102, and its low 8 bits are 2.
  EXPECT_EQ(s.group, 2);  // integers are cut to 8 bits
  EXPECT_EQ(s.name2, DuiLib::CDuiString(L"第二组"));
  EXPECT_EQ(s.name1, DuiLib::CDuiString(L""));
  EXPECT_EQ(s.levels[1][1], 7);
}

// WriteAudioStyle changes the record in memory only; SaveAudioFile puts it into the file. The keys
// are one group number, four names and twelve colour values, 17 in all.
TEST_F(AudioFileTest, WrittenStyleSavesSeventeenKeysAndKeepsEveryOtherMember) {
  WriteDefault(kDefaultAudioFile);
  m_window.LoadAudioFile();
  AudioStyleInfo s;
  s.group = 3;
  s.name1 = L"One";
  s.name2 = L"Two";
  s.name3 = L"第三组";
  s.name4 = L"Four";
  // Gives the twelve values 0 to 11, all different, so two swapped keys cannot go unnoticed.
  for (int g = 0; g < 4; ++g)
    for (int c = 0; c < 3; ++c) s.levels[g][c] = static_cast<BYTE>(g * 3 + c);
  m_window.WriteAudioStyle(s);
  // Not yet in the file.
  EXPECT_EQ(Bytes(UserPath()), JsonFileText(ReadJsonFile(DefaultPath())));
  // Members of the file that the window does not know survive the save.
  WriteUser(R"({"Device": {"AudioLightInfo": {}, "DefaultExtra": 5}, "Mine": [1, 2]})");
  m_window.SaveAudioFile();
  const Json::Value doc = ReadJsonFile(UserPath());
  EXPECT_EQ(doc["Mine"].size(), 2u);
  EXPECT_EQ(doc["Device"]["DefaultExtra"].asInt(), 5);
  const std::string golden =
      R"({"nAudioStyle": 3, "nStyleName1": "One", "nStyleName2": "Two", "nStyleName3": "第三组", "nStyleName4": "Four",
          "nStyleR0": 0, "nStyleG0": 1, "nStyleB0": 2, "nStyleR1": 3, "nStyleG1": 4, "nStyleB1": 5,
          "nStyleR2": 6, "nStyleG2": 7, "nStyleB2": 8, "nStyleR3": 9, "nStyleG3": 10, "nStyleB3": 11})";
  // Comparing whole JSON values also fails on an extra or missing key, while order and spacing do
  // not matter.
  EXPECT_EQ(doc["Device"]["AudioLightInfo"], ParseJsonText(golden));
  // The names are UTF-8 in the file.
  EXPECT_NE(Bytes(UserPath()).find("\"nStyleName3\" : \"\xE7\xAC\xAC\xE4\xB8\x89\xE7\xBB\x84\""), std::string::npos);
}

// Takes a default that is missing, one that is valid JSON but not an object, and one that does not
// parse. Neither load nor reset may then touch the user file, and the style read from it stays in
// memory.
TEST_F(AudioFileTest, WithoutAUsableDefaultTheUserFileIsNeverWrittenOver) {
  const std::string user = R"({"Device": {"AudioLightInfo": {"nAudioStyle": 2}}, "Mine": 1})";
  // The cast gives all list elements the type const char*; a bare nullptr would leave the loop's
  // list without a common type.
  for (const char* def : {static_cast<const char*>(nullptr), "[1, 2]", "{ damaged"}) {
    ::DeleteFileW(DefaultPath().c_str());
    if (def) WriteDefault(def);
    WriteUser(user);
    m_window.LoadAudioFile();
    m_window.ResetAudioFile();
    EXPECT_EQ(Bytes(UserPath()), user);
    EXPECT_EQ(m_window.GetAudioStyle().group, 2);
    EXPECT_EQ(m_window.GetAudioDevice()["AudioLightInfo"]["nAudioStyle"].asInt(), 2);
  }
}

// With no file to read, the load creates none and the device value stays null. A save still works
// from there and writes a document whose only member is "Device".
TEST_F(AudioFileTest, NeitherCopyReadableGivesTheNewRecordAndASaveOfDeviceAlone) {
  m_window.LoadAudioFile();
  EXPECT_FALSE(::PathFileExistsW(UserPath().c_str()));
  EXPECT_TRUE(m_window.GetAudioDevice().isNull());
  EXPECT_EQ(m_window.GetAudioStyle().group, 0);
  EXPECT_EQ(m_window.GetAudioStyle().name1, DuiLib::CDuiString(L""));
  AudioStyleInfo s;
  s.group = 1;
  m_window.WriteAudioStyle(s);
  m_window.SaveAudioFile();
  const Json::Value doc = ReadJsonFile(UserPath());
  EXPECT_EQ(doc.getMemberNames(), std::vector<std::string>{"Device"});
  EXPECT_EQ(doc["Device"]["AudioLightInfo"]["nAudioStyle"].asInt(), 1);
}

// Reset replaces the file and the record in memory together: the group goes from 2 to the
// default's 1 without another load.
TEST_F(AudioFileTest, ResetWritesTheDefaultOverTheUserFile) {
  WriteDefault(kDefaultAudioFile);
  WriteUser(R"({"Device": {"AudioLightInfo": {"nAudioStyle": 2}}})");
  m_window.LoadAudioFile();
  EXPECT_EQ(m_window.GetAudioStyle().group, 2);
  m_window.ResetAudioFile();
  EXPECT_EQ(Bytes(UserPath()), JsonFileText(ReadJsonFile(DefaultPath())));
  EXPECT_EQ(m_window.GetAudioStyle().group, 1);
}

// The user file is deleted after the load, so a write to the old place by any of the three calls
// below would bring it back.
TEST_F(AudioFileTest, WithoutAUserFolderNothingIsWritten) {
  WriteDefault(kDefaultAudioFile);
  m_window.LoadAudioFile();
  ::DeleteFileW(UserPath().c_str());
  CMainWndTestAccess::AudioFilePath(m_window) = L"";
  platform::TraceCapture trace;
  m_window.WriteAudioStyle(AudioStyleInfo{});
  m_window.SaveAudioFile();
  m_window.ResetAudioFile();
  EXPECT_FALSE(::PathFileExistsW(UserPath().c_str()));
  // The calls do not fail silently: at least one line naming the file is traced.
  EXPECT_TRUE(Traced(trace, L"AudioFile.json"));
}

}  // namespace
