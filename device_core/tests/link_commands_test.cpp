// The command set against the emulated firmware: every operation, wired and through the
// receiver, with its chunks, offsets, locks, status checks and the screen upload's progress.
#include "device_core/tests/link_fixture.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/win/winmsg.h"
#include "platform/win/wintrace.h"

namespace link_test {
namespace {

namespace areas = emulator::areas;

std::vector<BYTE> Pattern(std::size_t length, BYTE seed) {
  std::vector<BYTE> data(length);
  // The step of 7 is odd, so the values repeat only after 256 bytes. A chunk stored or read at a
  // wrong offset therefore shows up, unless it is off by a multiple of 256.
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<BYTE>(seed + i * 7);
  return data;
}

struct Chunk {
  DWORD length, offset;
  // Lets whole chunk lists be compared with EXPECT_EQ; the stream operator below makes a mismatch
  // readable.
  bool operator==(const Chunk&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Chunk& c) { return os << "{" << c.length << " @" << c.offset << "}"; }

// The chunks a run of `length` bytes travels in.
std::vector<Chunk> ExpectedChunks(DWORD length, DWORD step, DWORD base) {
  std::vector<Chunk> chunks;
  // The last chunk takes what is left, and a length of 0 gives no chunks. For 50 bytes in steps of
  // 24 from 128 the list is {24 @128}, {24 @152}, {2 @176}.
  for (DWORD p = 0; p < length; p += step) chunks.push_back({std::min(step, length - p), base + p});
  return chunks;
}

// Keeps only the requests of one command, so other traffic in the record does not disturb the
// comparison. offset24 has to match the form the command was sent in, or byte 7 of the offset is
// lost.
std::vector<Chunk> ChunksOf(const std::vector<Report>& sent, BYTE command, bool offset24 = false) {
  std::vector<Chunk> chunks;
  for (const Report& r : sent)
    if (r[3] == command) chunks.push_back({r[4], GetCommandOffset(r.data(), offset24)});
  return chunks;
}

using CommandsTest = LinkTest;

TEST_F(CommandsTest, WritesStoreTheDataChunkByChunk) {
  using Call = std::function<LinkResult(CDeviceLink&, const BYTE*, DWORD)>;
  struct Case {
    const char* name;
    BYTE command;
    int area;
    // base is where the run starts in the area. WriteKeyColors gets page 2 with a page size of
    // 512, hence 1024.
    DWORD length, base;
    // fixed56 marks a command that keeps 56-byte chunks through the receiver too, where the others
    // drop to 24.
    bool fixed56, offset24;
    Call call;
  } cases[] = {
      {"WriteConfig", 0x06, areas::kConfig, 50, 128, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteConfig(d, n, 128); }},
      {"WriteBlock29", 0x29, areas::kBlock29, 71, 64, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteBlock29(d, n, 64); }},
      {"WriteKeyMap", 0x09, areas::kKeyMap, 512, 0, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD) { return l.WriteKeyMap(d, 0); }},
      {"WriteKeyColors", 0x0B, areas::kKeyColors, 70, 1024, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteKeyColors(d, n, 2, 512); }},
      {"StreamLightFrame", 0x12, areas::kLightFrame, 70, 0, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.StreamLightFrame(d, n); }},
      {"WriteMacroArea", 0x15, areas::kMacro, 130, 0, false, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteMacroArea(d, n); }},
      {"WriteShootData", 0x17, areas::kShoot, 100, 0, true, false,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteShootData(d, n); }},
      {"WriteScreenData", 0x21, areas::kScreen, 130, 0, false, true,
       [](CDeviceLink& l, const BYTE* d, DWORD n) { return l.WriteScreenData(d, n, nullptr); }},
  };
  for (bool wireless : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wireless ? " through the receiver" : " wired"));
      UseWireless(wireless);
      Active().ClearRecords();
      const std::vector<BYTE> data = Pattern(c.length, c.command);
      // No operation here returns 99, so a call that did not run cannot pass for a success.
      LinkResult result = 99;
      // The screen upload pauses on the emulated clock after its first chunk, so the calls need
      // the clock moved while they run.
      RunStepping([&] { result = c.call(m_link, data.data(), c.length); });
      EXPECT_EQ(result, 1);
      const std::vector<Report> sent = Sent();
      const DWORD step = c.fixed56 ? 56 : (wireless ? 24 : 56);
      EXPECT_EQ(ChunksOf(sent, c.command, c.offset24), ExpectedChunks(c.length, step, c.base));
      const Report area = Firmware().Areas().Area(c.area);
      // The exact size shows that nothing was stored past the run, such as leftover bytes of a
      // short last chunk. It is an assertion because the comparison below would otherwise read
      // outside a shorter area.
      ASSERT_EQ(area.size(), c.base + c.length);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), area.begin() + c.base));
    }
  }
}

TEST_F(CommandsTest, ReadsCollectTheAreaChunkByChunk) {
  using Call = std::function<LinkResult(CDeviceLink&, BYTE*)>;
  struct Case {
    const char* name;
    BYTE command;
    int area;
    DWORD length, base;
    // ReadStatus asks for its 40 bytes at once, even through the receiver, where the other reads
    // go in steps of 24.
    bool single;  // one exchange whatever the length
    Call call;
  } cases[] = {
      {"ReadDeviceInfo", 0x03, areas::kDeviceInfo, 37, 0, false, [](CDeviceLink& l, BYTE* b) { return l.ReadDeviceInfo(b); }},
      {"ReadConfig", 0x05, areas::kConfig, 71, 128, false, [](CDeviceLink& l, BYTE* b) { return l.ReadConfig(b, 71, 128); }},
      {"ReadKeyCodes", 0x07, areas::kKeyCodes, 512, 0, false, [](CDeviceLink& l, BYTE* b) { return l.ReadKeyCodes(b); }},
      {"ReadKeyMap", 0x08, areas::kKeyMap, 512, 0, false, [](CDeviceLink& l, BYTE* b) { return l.ReadKeyMap(b, 0); }},
      {"ReadKeyColors", 0x0A, areas::kKeyColors, 70, 512, false,
       [](CDeviceLink& l, BYTE* b) { return l.ReadKeyColors(b, 70, 1, 512); }},
      {"ReadMacroArea", 0x14, areas::kMacro, 130, 0, false, [](CDeviceLink& l, BYTE* b) { return l.ReadMacroArea(b, 130); }},
      // Whole chunks on both links (3 x 56, 7 x 24): no empty chunk after the last.
      {"ReadMacroArea of whole chunks", 0x14, areas::kMacro, 168, 0, false,
       [](CDeviceLink& l, BYTE* b) { return l.ReadMacroArea(b, 168); }},
      {"ReadStatus", 0x1A, areas::kStatus, 40, 3, true, [](CDeviceLink& l, BYTE* b) { return l.ReadStatus(b, 40, 3); }},
      {"ReadLedMap", 0x1B, areas::kLedMap, 170, 0, false, [](CDeviceLink& l, BYTE* b) { return l.ReadLedMap(b); }},
  };
  for (bool wireless : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wireless ? " through the receiver" : " wired"));
      UseWireless(wireless);
      Active().ClearRecords();
      // The 20 bytes stored past the run are real data, so a read that goes too far would bring
      // back visible bytes rather than nothing.
      const std::vector<BYTE> stored = Pattern(c.base + c.length + 20, c.command);
      // Cases share the areas, two of them even the macro area, so each starts from its own
      // content only.
      Firmware().Areas().Clear();
      Firmware().Areas().Write(c.area, 0, stored.data(), stored.size());
      // The four extra bytes are a guard: a copy longer than the request would overwrite the first
      // 0xEE.
      std::vector<BYTE> buffer(c.length + 4, 0xEE);
      EXPECT_EQ(c.call(m_link, buffer.data()), 1);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.length, stored.begin() + c.base));
      EXPECT_EQ(buffer[c.length], 0xEE);  // nothing past the length
      const DWORD step = c.single ? c.length : (wireless ? 24 : 56);
      EXPECT_EQ(ChunksOf(Sent(), c.command), ExpectedChunks(c.length, step, c.base));
    }
  }
}

TEST_F(CommandsTest, CommandsWithoutData) {
  // These operations share one signature and so fit a table of member pointers. EndCommand takes
  // an argument and has to wait, so it is tested on its own below.
  struct Case {
    const char* name;
    BYTE command;
    LinkResult (CDeviceLink::*call)();
  } cases[] = {
      {"BeginCommand", 0x01, &CDeviceLink::BeginCommand},
      {"StartLightControl", 0x1C, &CDeviceLink::StartLightControl},
      {"PrepareScreenUpload", 0x23, &CDeviceLink::PrepareScreenUpload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_wired->ClearRecords();
    EXPECT_EQ((m_link.*c.call)(), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // The whole report is compared, so any stray length, offset or data byte would fail as well.
    EXPECT_EQ(Sent()[0], Request(c.command));
  }
  // EndCommand waits 10 ms before it sends.
  m_wired->ClearRecords();
  const DWORD before = GetTickCount();
  LinkResult result = 99;
  RunStepping([&] { result = m_link.EndCommand(7); });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(Sent().size(), 1u);
  // The argument 7 does not appear in the report: what is sent is the bare 0x02 request.
  EXPECT_EQ(Sent()[0], Request(0x02));
  EXPECT_GE(Firmware().Arrivals().back().tick - before, 10u);
}

TEST_F(CommandsTest, AReplyThatCameTooLateNeverAnswersALaterRequest) {
  // 112 bytes are two wired chunks, at 0 and 56, whose contents differ, so a reply taken for the
  // wrong offset is noticed.
  const std::vector<BYTE> stored = Pattern(112, 0x30);
  Firmware().Areas().Write(areas::kConfig, 0, stored.data(), stored.size());
  // The reply to the first read comes a minute late, long after both of its 5000 ms reads
  // have given up.
  m_wired->ClearRecords();
  m_wired->DelayReplies(60000);
  std::vector<BYTE> first(56, 0xEE);
  LinkResult result = 99;
  // The clock is stepped by each read's time-out exactly, once the read has fixed its deadline
  // (the device hears of it then): both time out, and the reply is still on its way.
  std::thread reader([&] { result = m_link.ReadConfig(first.data(), 56, 0); });
  // Advancing before a read has fixed its deadline would move that deadline along with the clock
  // and leave the read waiting. The loop therefore waits until the device has recorded the read,
  // then steps 5000 ms. After both steps 10000 ms have passed, far short of the 60000 ms delay.
  for (std::size_t read = 1; read <= 2; ++read) {
    while (m_wired->Reads().size() < read) std::this_thread::yield();
    platform::Clock::Advance(5000);
  }
  reader.join();
  EXPECT_EQ(result, 0);
  // Later replies come at once again; the one already delayed keeps its old time and falls due
  // with the advance below.
  m_wired->DelayReplies(0);
  platform::Clock::Advance(60000);  // the late reply is queued by now
  // The next reads get their own replies: offset 56, then offset 0.
  struct Read {
    DWORD offset;
    std::vector<BYTE> buffer;
  } reads[] = {{56, std::vector<BYTE>(56, 0xEE)}, {0, std::vector<BYTE>(56, 0xEE)}};
  // Offset 56 comes first because the late reply has the same command but belongs to offset 0:
  // matching by command alone would hand its bytes to this read.
  for (Read& r : reads) {
    SCOPED_TRACE(r.offset);
    RunStepping([&] { result = m_link.ReadConfig(r.buffer.data(), 56, r.offset); }, 1000);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(std::equal(r.buffer.begin(), r.buffer.end(), stored.begin() + r.offset));
  }
}

TEST_F(CommandsTest, ReplyStatusStopsTheOperation) {
  struct Case {
    BYTE status;
    LinkResult expected;
  } cases[] = {{0xFF, -102}, {0xFE, -103}, {0x01, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    m_wired->ClearRecords();
    const std::vector<BYTE> stored = Pattern(100, 0x30);
    Firmware().Areas().Write(areas::kConfig, 0, stored.data(), stored.size());
    // The index counts the requests of that command from 0, so 1 means the first chunk still
    // succeeds.
    Firmware().FailCommand(0x05, 1, c.status);  // the second chunk
    std::vector<BYTE> buffer(100, 0xEE);
    EXPECT_EQ(m_link.ReadConfig(buffer.data(), 100, 0), c.expected);
    // The first chunk's bytes are already in the buffer.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 56, stored.begin()));
    if (c.expected != 1) {
      // The failed chunk's data is not copied. The stored byte here would be 0x30 + 56 * 7, cut to
      // 0xB8, so an untouched 0xEE is clear proof.
      EXPECT_EQ(buffer[56], 0xEE);
    }

    Firmware().FailCommand(0x06, 0, c.status);  // the first chunk: nothing more is sent
    EXPECT_EQ(m_link.WriteConfig(stored.data(), 100, 0), c.expected);
    // 100 bytes are two wired chunks, 56 and 44. An error status on the first stops the write
    // there, while 0x01 lets both go out.
    EXPECT_EQ(ChunksOf(Sent(), 0x06).size(), c.expected == 1 ? 2u : 1u);
  }
}

TEST_F(CommandsTest, DeviceInfoIsCopiedOnlyWhenComplete) {
  // Through the receiver the 37 bytes need two chunks, 24 and 13, which makes it possible for the
  // second to fail after the first has arrived.
  UseWireless(true);
  const std::vector<BYTE> stored = Pattern(37, 0x50);
  Firmware().Areas().Write(areas::kDeviceInfo, 0, stored.data(), stored.size());
  std::vector<BYTE> info(37, 0xEE);
  Firmware().FailCommand(0x03, 1, 0xFF);
  EXPECT_EQ(m_link.ReadDeviceInfo(info.data()), -102);
  // Unlike ReadConfig, which leaves the chunks it got in the caller's buffer, this read changes
  // nothing unless all of it succeeded.
  EXPECT_EQ(info, std::vector<BYTE>(37, 0xEE));
  EXPECT_EQ(ChunksOf(Sent(), 0x03), (std::vector<Chunk>{{24, 0}, {13, 24}}));
  // The failure set above applied to one request only, so the same call now goes through.
  EXPECT_EQ(m_link.ReadDeviceInfo(info.data()), 1);
  EXPECT_EQ(info, stored);
}

TEST_F(CommandsTest, RefusedArgumentsSendNothing) {
  BYTE buffer[600] = {};
  // Three outcomes are told apart: -201 for a key map page other than 0, 0 for a null buffer or a
  // status read longer than one chunk's 56 bytes, and 1 for a length of 0. The last holds even
  // with a null pointer, as StreamLightFrame shows.
  struct Case {
    const char* name;
    std::function<LinkResult(CDeviceLink&)> call;
    LinkResult expected;
  } cases[] = {
      {"ReadKeyMap page 1", [&](CDeviceLink& l) { return l.ReadKeyMap(buffer, 1); }, -201},
      {"WriteKeyMap page 1", [&](CDeviceLink& l) { return l.WriteKeyMap(buffer, 1); }, -201},
      {"WriteKeyMap page -1", [&](CDeviceLink& l) { return l.WriteKeyMap(buffer, -1); }, -201},
      {"ReadStatus of 57 bytes", [&](CDeviceLink& l) { return l.ReadStatus(buffer, 57, 0); }, 0},
      {"ReadConfig into null", [&](CDeviceLink& l) { return l.ReadConfig(nullptr, 10, 0); }, 0},
      {"WriteMacroArea from null", [&](CDeviceLink& l) { return l.WriteMacroArea(nullptr, 10); }, 0},
      {"ReadDeviceInfo into null", [&](CDeviceLink& l) { return l.ReadDeviceInfo(nullptr); }, 0},
      {"WriteConfig of 0 bytes", [&](CDeviceLink& l) { return l.WriteConfig(buffer, 0, 64); }, 1},
      {"ReadMacroArea of 0 bytes", [&](CDeviceLink& l) { return l.ReadMacroArea(buffer, 0); }, 1},
      {"StreamLightFrame of 0 bytes", [&](CDeviceLink& l) { return l.StreamLightFrame(nullptr, 0); }, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(m_link), c.expected) << c.name;
    // The record is not cleared between cases, so it has to stay empty over the whole table.
    EXPECT_TRUE(Sent().empty()) << c.name;
  }
}

TEST_F(CommandsTest, LastShortChunkKeepsTheEarlierChunksBytes) {
  UseWireless(true);
  const std::vector<BYTE> data = Pattern(50, 0x10);
  ASSERT_EQ(m_link.WriteConfig(data.data(), 50, 128), 1);
  const std::vector<Report> sent = Sent();
  // An assertion, because the lines below index the third report.
  ASSERT_EQ(ChunksOf(sent, 0x06), (std::vector<Chunk>{{24, 128}, {24, 152}, {2, 176}}));
  const Report& last = sent[2];
  // One report buffer serves all chunks. The second chunk put data[24] to data[47] in bytes 8 to
  // 31; the third overwrites only bytes 8 and 9 with data[48] and data[49].
  EXPECT_EQ(last[8], data[48]);
  EXPECT_EQ(last[9], data[49]);
  // Bytes 10 to 31 still hold the second chunk's tail, and the checksum counts them.
  EXPECT_TRUE(std::equal(last.begin() + 10, last.begin() + 32, data.begin() + 26));
  EXPECT_TRUE(IsCommandReportSealed(last.data()));
  // The device stores only the chunk's own two bytes.
  EXPECT_EQ(Firmware().Areas().Area(areas::kConfig).size(), 178u);
}

TEST_F(CommandsTest, ScreenUploadOfOneHundredThousandBytes) {
  std::vector<std::pair<WPARAM, LPARAM>> progress;
  // Progress arrives as window messages: wParam 0 carries a percentage in lParam, wParam 1 marks
  // the end.
  HWND window = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == UWM_UPDATE_PROGRESS) progress.emplace_back(w, l);
    return 0;
  });
  const std::vector<BYTE> data = Pattern(100000, 0x21);
  LinkResult result = 99;
  // The upload runs on its own thread because it blocks on the emulated clock, which this thread
  // has to advance.
  std::thread uploader([&] { result = m_link.WriteScreenData(data.data(), 100000, window); });
  // After the first chunk the upload waits half a second, and only then sends the second.
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  platform::Clock::Advance(499);
  {
    // The uploader is still running, so the firmware's record is read under the device lock.
    auto lock = m_wired->Lock();
    EXPECT_EQ(Firmware().Arrivals().size(), 1u);
  }
  platform::Clock::Advance(1);
  uploader.join();
  // The messages were posted, not delivered, so they have to be pumped before the window is
  // destroyed.
  platform::PumpMessages();
  DestroyWindow(window);
  EXPECT_EQ(result, 1);

  const std::vector<Report> sent = Sent();
  // 100000 / 56 is 1785.7, so there are 1785 full chunks and a last one of 40 bytes.
  ASSERT_EQ(sent.size(), 1786u);
  const Report& last = sent.back();
  EXPECT_EQ(last[4], 100000 - 1785 * 56);
  // The last offset is 1785 * 56 = 99960, or 0x018678, sent low byte first. It does not fit 16
  // bits, which is why screen data uses the 24-bit form.
  EXPECT_EQ(last[5], 0x78);
  EXPECT_EQ(last[6], 0x86);
  EXPECT_EQ(last[7], 0x01);
  EXPECT_EQ(Firmware().Areas().Area(areas::kScreen), Report(data.begin(), data.end()));

  const auto& arrivals = Firmware().Arrivals();
  ASSERT_EQ(arrivals.size(), 1786u);
  EXPECT_EQ(arrivals[1].tick - arrivals[0].tick, 500u);
  // Only the first chunk is followed by a pause; the other 1785 arrive on the same tick.
  EXPECT_EQ(arrivals.back().tick - arrivals[1].tick, 0u);

  // Percentages rise to 100, each value posted at least once; the end comes once and last.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (std::pair<WPARAM, LPARAM>{1, 0}));
  std::vector<int> seen(101, 0);
  LPARAM previous = 0;
  // Stops one short of the end message. The assertions inside also keep lParam between 0 and 100,
  // so it can index seen.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
    ASSERT_EQ(progress[i].first, 0u);
    ASSERT_GE(progress[i].second, previous);
    ASSERT_LE(progress[i].second, 100);
    previous = progress[i].second;
    ++seen[progress[i].second];
  }
  for (int p = 1; p <= 100; ++p) EXPECT_GT(seen[p], 0) << p;
  // The bound is 101 + 17 + 2 = 120 messages, so 1786 chunks must not post one each.
  EXPECT_LE(progress.size(), 101u + 1786u / 100u + 2u);
}

TEST_F(CommandsTest, ScreenUploadFailureStillEndsTheProgress) {
  int ends = 0, posts = 0;
  HWND window = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == UWM_UPDATE_PROGRESS) ++(w == 1 ? ends : posts);
    return 0;
  });
  // Index 2 is the third of six chunks, answered as busy.
  Firmware().FailCommand(0x21, 2, 0xFE);
  const std::vector<BYTE> data = Pattern(300, 0x21);
  LinkResult result = 99;
  RunStepping([&] { result = m_link.WriteScreenData(data.data(), 300, window); });
  platform::PumpMessages();
  DestroyWindow(window);
  EXPECT_EQ(result, -103);
  EXPECT_EQ(ends, 1) << "the window waiting for the end is told";
  // After one chunk 56 of 300 bytes are sent, 18.7 %, and after two 112, 37.3 %; both are rounded
  // down.
  EXPECT_EQ(posts, 2);  // 18 % and 37 %, both new percentages
  // The refused chunk counts as sent, and the three after it stay unsent.
  EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(CommandsTest, ScreenDataPastTheOffsetsIsRefusedBeforeSending) {
  int ends = 0;
  HWND window = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == UWM_UPDATE_PROGRESS && w == 1) ++ends;
    return 0;
  });
  // The length is refused before the data is looked at.
  const std::vector<BYTE> data = Pattern(64, 0x21);
  EXPECT_EQ(m_link.WriteScreenData(data.data(), kMaxScreenDataLength + 1, window), 0);
  platform::PumpMessages();
  DestroyWindow(window);
  // A refusal also posts the end message, so a window waiting for it is not left hanging.
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(CommandsTest, IsDeviceOnline) {
  struct Case {
    const char* name;
    bool wireless;
    std::function<void(CommandsTest&)> arrange;
    bool online;
    // How many 0xAA queries go out. A wired link answers true without asking, even when unplugged
    // or closed; a closed receiver link answers false without asking.
    std::size_t sent;
  } cases[] = {
      {"wired", false, [](CommandsTest&) {}, true, 0},
      {"wired and unplugged", false, [](CommandsTest& t) { t.m_wired->Unplug(); }, true, 0},
      {"wired and closed", false, [](CommandsTest& t) { t.m_link.SetOpen(FALSE); }, true, 0},
      {"receiver, device there", true, [](CommandsTest&) {}, true, 1},
      {"receiver, device away (0xAA answer)", true, [](CommandsTest& t) { t.m_receiver->SetWirelessDeviceAbsent(true); },
       false, 1},
      {"receiver answers byte 8 not 0xFF", true, [](CommandsTest& t) { t.Firmware(*t.m_receiver).SetOnline(false); },
       false, 1},
      {"status 0xFF", true, [](CommandsTest& t) { t.Firmware(*t.m_receiver).FailCommand(0xAA, 0, 0xFF); }, false, 1},
      {"status 0xFE", true, [](CommandsTest& t) { t.Firmware(*t.m_receiver).FailCommand(0xAA, 0, 0xFE); }, false, 1},
      {"no reply", true, [](CommandsTest& t) { t.m_receiver->DropNextReplies(); }, false, 1},
      {"receiver closed", true, [](CommandsTest& t) { t.m_link.SetOpen(FALSE); }, false, 0},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases unplug, close or silence devices, so each needs a fresh fixture. The test
    // framework has already set up the first and will tear down the last.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    UseWireless(c.wireless);
    c.arrange(*this);
    // Starts as the opposite of the expected answer, so a call that did not run fails the check.
    bool online = !c.online;
    // With the reply dropped the query ends only by its time-out, so the clock has to move. That
    // case still expects a single query: it is not repeated.
    RunStepping([&] { online = m_link.IsDeviceOnline(); }, 5000);
    EXPECT_EQ(online, c.online);
    EXPECT_EQ(ChunksOf(Sent(), 0xAA).size(), c.sent);
  }
}

// Runs op on a worker while this thread holds the given locks; true when it finished meanwhile.
bool FinishesWhileHeld(std::vector<CCriticalSection*> locks, std::function<void()> op) {
  for (auto* l : locks) l->Lock();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  // The operation needs a thread of its own, because a critical section lets the thread that owns
  // it enter again and would hide the wait.
  std::thread worker([&] {
    op();
    std::lock_guard g(m);
    done = true;
    cv.notify_all();
  });
  bool finished;
  {
    std::unique_lock g(m);
    // The ten seconds are real time, not the emulated clock. The predicate covers a worker that
    // finished before this wait began.
    finished = cv.wait_for(g, std::chrono::seconds(10), [&] { return done; });
  }
  // The locks are released before the join; a worker blocked on one of them could otherwise not
  // finish, and the join would hang instead of returning false.
  for (auto* l : locks) l->Unlock();
  worker.join();
  return finished;
}

TEST_F(CommandsTest, ColourWritesAndFramesNeverWaitForTheCommandLock) {
  const std::vector<BYTE> data = Pattern(100, 1);
  CCriticalSection* command = &m_link.GetCommandLock();
  CCriticalSection* stream = &m_link.GetLightStreamLock();
  EXPECT_TRUE(FinishesWhileHeld({command}, [&] { EXPECT_EQ(m_link.WriteKeyColors(data.data(), 100, 0, 512), 1); }));
  EXPECT_TRUE(FinishesWhileHeld({command}, [&] { EXPECT_EQ(m_link.StreamLightFrame(data.data(), 100), 1); }));
  // Shoot data is sent with the light stream lock held as well, so it may depend on neither lock.
  EXPECT_TRUE(FinishesWhileHeld({command, stream}, [&] { EXPECT_EQ(m_link.WriteShootData(data.data(), 100), 1); }));
  EXPECT_EQ(ChunksOf(Sent(), 0x12).size(), 2u);
}

TEST(CommandSetFirmware, KeepsItsRequestRecordBounded) {
  emulator::CommandSetFirmware firmware;
  const Report request = LinkTest::Request(0x01);
  // Three times the kept number is enough to force old entries out of the record.
  for (std::size_t i = 0; i < 3 * emulator::CommandSetFirmware::kKeptArrivals; ++i) {
    Report reply = request;
    firmware.HandleCommand(request, reply);
  }
  // A different command marks the newest request, so the last check shows that trimming drops old
  // entries and not the latest.
  const Report last = LinkTest::Request(0x1C);
  Report reply = last;
  firmware.HandleCommand(last, reply);
  // The record may grow to twice kKeptArrivals before it is cut, but at least that many recent
  // requests have to remain.
  EXPECT_GE(firmware.Arrivals().size(), emulator::CommandSetFirmware::kKeptArrivals);
  EXPECT_LE(firmware.Arrivals().size(), 2 * emulator::CommandSetFirmware::kKeptArrivals);
  EXPECT_EQ(firmware.Arrivals().back().command, 0x1C);
}

}  // namespace
}  // namespace link_test
