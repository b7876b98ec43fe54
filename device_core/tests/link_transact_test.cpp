// The exchange of the command channel: echo matching, the receiver's 0xAA, refusals, write
// failures, time-outs, the trace, and the busy state.
#include "device_core/tests/link_fixture.h"

#include "platform/win/wintrace.h"

namespace link_test {
namespace {

using Transaction = LinkResult (CDeviceLink::*)(const BYTE*, DWORD, BYTE*, DWORD, DWORD*);

// The reply is resized to a full report of zeros before the call, so a 0x00 left in byte 3
// afterwards shows that nothing was copied into it. The member pointer lets one helper drive both
// Transact and TransactQuiet; the count in got is dropped.
LinkResult Exchange(CDeviceLink& link, const Report& request, Report& reply, Transaction how = &CDeviceLink::Transact) {
  reply.assign(kCommandReportSize, 0);
  DWORD got = 0;
  return (link.*how)(request.data(), static_cast<DWORD>(request.size()), reply.data(),
                     static_cast<DWORD>(reply.size()), &got);
}

using TransactTest = LinkTest;

TEST_F(TransactTest, ReplyMatchingRules) {
  // The expected results in this table are 1 for an accepted reply, 0 for no matching reply and
  // -101 for a device the receiver reports absent. An 0xAA in the command byte gives -101 through
  // the receiver, while on the wired link it counts as a reply to some other command.
  struct Case {
    const char* name;
    bool wireless;
    void (*arrange)(TransactTest&);
    LinkResult expected;
    std::size_t reads;
    BYTE replyCommand;  // byte 3 of the reply buffer afterwards
  } cases[] = {
      {"echo", false, [](TransactTest&) {}, 1, 1, 0x05},
      {"echo through the receiver", true, [](TransactTest&) {}, 1, 1, 0x05},
      {"stray reply after the request, then the echo", false,
       [](TransactTest& t) { t.QueueStrayReply(*t.m_wired, 0x09, 1); }, 1, 2, 0x05},
      {"a report queued before the request is discarded", false,
       [](TransactTest& t) { t.QueueStrayReply(*t.m_wired, 0x09); }, 1, 1, 0x05},
      {"two replies to other commands give no reply", false,
       [](TransactTest& t) {
         // Both replies here carry the wrong command: 0x09 comes in first, then the device's own
         // answer with 0x07. The second read is the last one, so the result is 0 and 0x07 stays in
         // the buffer.
         t.QueueStrayReply(*t.m_wired, 0x09, 1);
         t.m_wired->AnswerWithCommandByte(0x07);
       },
       0, 2, 0x07},
      {"0xAA through the receiver: device absent", true,
       [](TransactTest& t) { t.m_receiver->SetWirelessDeviceAbsent(true); }, -101, 1, 0xAA},
      {"0xAA on the wired link is read past, then no reply in time", false,
       [](TransactTest& t) { t.m_wired->SetWirelessDeviceAbsent(true); }, 0, 2, 0xAA},
      {"dropped reply", false, [](TransactTest& t) { t.m_wired->DropNextReplies(); }, 0, 2, 0x00},
      {"a late reply to this command is still taken", true,
       [](TransactTest& t) { t.m_receiver->DelayReplies(4000); }, 1, 1, 0x05},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp for the first case. Later ones need a rebuild, as queued
    // replies, absence settings and recorded reads would otherwise carry over into their counts.
    if (!first) {  // fresh devices for every case
      TearDown();
      SetUp();
    }
    first = false;
    UseWireless(c.wireless);
    c.arrange(*this);
    Report reply;
    // 99 is none of the expected results, so an exchange that did not store its result would fail
    // the check below.
    LinkResult result = 99;
    // The exchange waits on the test clock, which has to move for a dropped or delayed reply to be
    // settled. A reply delayed by 4000 ms still falls within the receiver's 5000 ms read time-out,
    // so one read is enough.
    RunStepping([&] { result = Exchange(m_link, Request(0x05), reply); }, 1000);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(Active().Reads().size(), c.reads);
    // The buffer can hold a foreign reply although the result is 0, as with 0x07 above. Callers
    // must therefore go by the result before they use the bytes.
    EXPECT_EQ(reply[3], c.replyCommand);
    // One write even in the cases that end without a reply: the request is not sent again.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_FALSE(m_link.IsBusy());
  }
}

// A closed link refuses the tried commands whatever they are, 0x21 included. In restricted mode
// 0x21 to 0x23 pass, while their neighbours 0x20 and 0x24 mark the edges of the range. A refusal
// returns 0, the same value as a missing reply.
TEST_F(TransactTest, RefusalsSendNothing) {
  struct Case {
    const char* name;
    bool open, restricted;
    BYTE command;
    bool sent;
  } cases[] = {
      {"closed", false, false, 0x05, false},    {"closed, screen data", false, false, 0x21, false},
      {"restricted 0x06", true, true, 0x06, false}, {"restricted 0x20", true, true, 0x20, false},
      {"restricted 0x21", true, true, 0x21, true},  {"restricted 0x22", true, true, 0x22, true},
      {"restricted 0x23", true, true, 0x23, true},  {"restricted 0x24", true, true, 0x24, false},
      {"restricted 0xAA", true, true, 0xAA, false}, {"open 0x06", true, false, 0x06, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The device lives through the whole loop here, so its records are cleared; otherwise the
    // request accepted for 0x21 would still be counted in the 0x22 case.
    m_wired->ClearRecords();
    m_link.SetOpen(c.open);
    m_link.SetRestrictedMode(c.restricted);
    platform::TraceCapture trace;
    Report reply;
    const LinkResult result = Exchange(m_link, Request(c.command), reply);
    EXPECT_EQ(result, c.sent ? 1 : 0);
    EXPECT_EQ(Sent().size(), c.sent ? 1u : 0u);
    // A refused request leaves no trace line, so the refusal has to come before the request is
    // traced.
    EXPECT_EQ(trace.Lines().empty(), !c.sent);
  }
}

// A 3-byte request ends just before byte 3, which holds the command, and 7 bytes are too few for a
// reply. Null pointers are refused even when the length given with them is large enough.
TEST_F(TransactTest, ArgumentsTooShortAreRefusedWithoutIo) {
  Report request = Request(0x05);
  BYTE reply[8];
  EXPECT_EQ(m_link.Transact(request.data(), 3, reply, sizeof reply, nullptr), 0);
  EXPECT_EQ(m_link.Transact(request.data(), 64, reply, 7, nullptr), 0);
  EXPECT_EQ(m_link.Transact(nullptr, 64, reply, 8, nullptr), 0);
  EXPECT_EQ(m_link.Transact(request.data(), 64, nullptr, 64, nullptr), 0);
  EXPECT_TRUE(Sent().empty());
}

// The device gets a full 64-byte report whatever length the caller passes: the 8-byte request is
// filled up with zeros, and the 0x5A bytes from index 64 to 79 of the long one are cut off.
TEST_F(TransactTest, ShortRequestIsSentPaddedAndLongOneCut) {
  Report request = Request(0x05);
  request.resize(8);
  Report longRequest = Request(0x06);
  longRequest.resize(80, 0x5A);
  Report reply;
  ASSERT_EQ(Exchange(m_link, request, reply), 1);
  ASSERT_EQ(Exchange(m_link, longRequest, reply), 1);
  const std::vector<Report> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Request(0x05));
  EXPECT_EQ(sent[1], Request(0x06));
}

// The three trace lines are the heading and the two 32-byte lines of the request. A reply heading
// would make a fourth, so the count shows that the exchange ended at the write.
TEST_F(TransactTest, FailedWriteGivesMinusOneWithoutReadOrReplyTrace) {
  m_wired->FailNextWrites();
  platform::TraceCapture trace;
  Report reply;
  EXPECT_EQ(Exchange(m_link, Request(0x01), reply), -1);
  EXPECT_TRUE(m_wired->Reads().empty());
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], L"命令");
}

// The long-upload flag stretches one value, the wired read, from 5000 to 50000 ms. The quiet
// exchange ignores the flag and uses the same limit for write and read: 500 ms through the
// receiver, 1000 ms wired.
TEST_F(TransactTest, TimeoutsAskedOfTheInterfaces) {
  struct Case {
    const char* name;
    bool wireless, quiet, longUpload;
    DWORD write, read;
  } cases[] = {
      {"receiver", true, false, false, 5000, 5000},
      {"wired", false, false, false, 1000, 5000},
      {"wired, long upload", false, false, true, 1000, 50000},
      {"receiver, long upload", true, false, true, 5000, 5000},
      {"quiet, receiver", true, true, false, 500, 500},
      {"quiet, wired", false, true, false, 1000, 1000},
      {"quiet, wired, long upload", false, true, true, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseWireless(c.wireless);
    Active().ClearRecords();
    // The flag lives outside the link object, so it is set for each case either way; otherwise the
    // "receiver, long upload" case would leave it on for the quiet one after it.
    LongUploadFlag = c.longUpload ? 1 : 0;
    Report reply;
    ASSERT_EQ(Exchange(m_link, Request(0x05), reply, c.quiet ? &CDeviceLink::TransactQuiet : &CDeviceLink::Transact),
              1);
    const auto writes = Active().Writes();
    const auto reads = Active().Reads();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(writes[0].timeoutMs, c.write);
    EXPECT_EQ(reads[0].timeoutMs, c.read);
  }
}

TEST_F(TransactTest, TracesRequestAndReplyInTheirLineFormat) {
  platform::TraceCapture trace;
  Report request = Request(0x01);
  request[8] = 0xAB;
  request[40] = 0xCD;
  // Changing bytes 8 and 40 makes the old sum wrong. The new one is 0x01 + 0xAB + 0xCD = 0x0179,
  // which appears in the trace below as 79 01 in bytes 1 and 2, low byte first.
  SealCommandReport(request.data());
  Report reply;
  ASSERT_EQ(Exchange(m_link, request, reply), 1);
  const std::wstring zeros16 = L"00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00";
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::wstring>{
                L"命令",
                L"04 79 01 01   00 00 00 00   ab 00 00 00   00 00 00 00  " + zeros16,
                L"00 00 00 00   00 00 00 00   cd 00 00 00   00 00 00 00  " + zeros16,
                L"返回",
                L"04 79 01 01   00 00 00 00   ab 00 00 00   00 00 00 00  " + zeros16,
                L"00 00 00 00   00 00 00 00   cd 00 00 00   00 00 00 00  " + zeros16,
            }));
  // The quiet exchange traces nothing.
  trace.Clear();
  ASSERT_EQ(Exchange(m_link, request, reply, &CDeviceLink::TransactQuiet), 1);
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(TransactTest, ReplyTraceShowsOnlyTheReplyBuffer) {
  m_wired->DropNextReplies();
  platform::TraceCapture trace;
  Report request = Request(0x05);
  BYTE reply[10];
  // The 0x11 filling shows in the trace that no reply reached the buffer, and that the dump stops
  // after the caller's 10 bytes instead of running on to 64.
  std::fill(std::begin(reply), std::end(reply), 0x11);
  LinkResult result = 99;
  RunStepping([&] { result = m_link.Transact(request.data(), 64, reply, sizeof reply, nullptr); }, 5000);
  EXPECT_EQ(result, 0);
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 5u);  // "命令", two lines, "返回", one line of the 10 bytes
  EXPECT_EQ(lines[3], L"返回");
  EXPECT_EQ(lines[4], L"11 11 11 11   11 11 11 11   11 11");
}

TEST_F(TransactTest, BusyWhileAnyExchangeRuns) {
  EXPECT_FALSE(m_link.IsBusy());
  // A held write keeps the first exchange in progress until the clock reaches its time-out, which
  // gives the test a stretch in which the link is certainly busy.
  m_wired->HoldWrites(true);
  LinkResult held = 99;
  std::thread first([&] {
    Report reply;
    held = Exchange(m_link, Request(0x06), reply);
  });
  // Without this wait the checks could run before the thread has entered its write, and the clock
  // could be advanced before there is a time-out to reach.
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  EXPECT_TRUE(m_link.IsBusy());
  // An overlapping exchange that starts and ends meanwhile leaves the link busy.
  Report shortRequest = Request(0x05);
  BYTE reply[64];
  // The 2-byte request is refused at once. Its return must not clear the busy state that belongs
  // to the exchange still held in the other thread.
  EXPECT_EQ(m_link.Transact(shortRequest.data(), 2, reply, sizeof reply, nullptr), 0);
  EXPECT_TRUE(m_link.IsBusy());
  // The light-frame stream drops every chunk while busy and still succeeds.
  platform::TraceCapture trace;
  const std::vector<BYTE> frame(100, 0x42);
  // At the wired chunk size of 56 the 100 bytes make two chunks, 56 and 44, hence two trace lines
  // about dropped data.
  EXPECT_EQ(m_link.StreamLightFrame(frame.data(), static_cast<DWORD>(frame.size())), 1);
  EXPECT_EQ(trace.Lines(), (std::vector<std::wstring>(2, L"放弃灯光数据")));

  platform::Clock::Advance(1000);  // the held write's time-out
  // The join comes before held is read, since the other thread writes it.
  first.join();
  EXPECT_EQ(held, -1);
  EXPECT_FALSE(m_link.IsBusy());
  for (const Report& r : Sent()) EXPECT_NE(r[3], 0x12);
}

TEST_F(TransactTest, InterfaceClosedUnderAnExchangeEndsIt) {
  m_wired->HoldWrites(true);
  LinkResult result = 99;
  std::thread worker([&] {
    Report reply;
    result = Exchange(m_link, Request(0x05), reply);
  });
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  m_link.SetOpen(FALSE);
  // The clock is not advanced in this test, so the write's time-out cannot end the exchange.
  // Closing has to release the held write, or the join below would hang.
  m_link.GetWiredInterface().Close();  // as the main window's detach does
  worker.join();
  EXPECT_EQ(result, -1);
}

// Link type 2 is the wireless one with chunks of 24 bytes; the other values tried, -1 included,
// give 56. A fresh link starts with 24 although it is not wireless, so the chunk size must not be
// taken as a sign of the link type.
TEST_F(TransactTest, LinkTypeAndBlockLength) {
  for (int type : {0, 1, 3, 2, -1}) {
    m_link.SetLinkType(type);
    EXPECT_EQ(m_link.IsWireless(), type == 2) << type;
    EXPECT_EQ(m_link.GetChunkSize(), type == 2 ? 24 : 56) << type;
  }
  CDeviceLink fresh;
  EXPECT_EQ(fresh.GetChunkSize(), 24);
  EXPECT_FALSE(fresh.IsWireless());
  EXPECT_FALSE(fresh.IsOpen());
  EXPECT_EQ(fresh.GetMaxBlockLength(), 512);
  // A length above 512 is refused and the earlier value kept, while 512 itself is accepted at the
  // end.
  EXPECT_FALSE(fresh.SetMaxBlockLength(513));
  EXPECT_EQ(fresh.GetMaxBlockLength(), 512);
  EXPECT_TRUE(fresh.SetMaxBlockLength(300));
  EXPECT_EQ(fresh.GetMaxBlockLength(), 300);
  EXPECT_TRUE(fresh.SetMaxBlockLength(512));
}

}  // namespace
}  // namespace link_test
