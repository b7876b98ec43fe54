// CommandReport framing: requests built and sealed from a table of hex lines, reply checks.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "device_core/command_report.h"

namespace {

// "04 bb 00 06" -> bytes, zero-filled to 64.
std::vector<BYTE> Hex64(const char* text) {
  std::vector<BYTE> bytes;
  std::istringstream in(text);
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<BYTE>(value));
  // Pads short text with zeros and would cut longer text, so the result has exactly
  // kCommandReportSize bytes.
  bytes.resize(kCommandReportSize, 0);
  return bytes;
}

struct BuildCase {
  const char* name;
  BYTE command;
  BYTE length;
  DWORD offset;
  // True puts a third offset byte in byte 7; otherwise only bytes 5 and 6 carry the offset.
  bool offset24;
  const char* data;      // hex bytes put from byte 8
  const char* expected;  // the whole sealed report, zero-filled
};

// Bytes 1 and 2 of an expected report are the sum of bytes 3 to 63, low byte first. In hex, the
// config write gives 06 + 02 + 80 + 11 + 22 = bb. The full data gives 15 + 38 plus 56 times ff =
// 3815, sent as 15 38, so the sum needs both bytes.
const BuildCase kBuildCases[] = {
    {"begin, no data", 0x01, 0, 0, false, "", "04 01 00 01"},
    {"config write at 128", 0x06, 2, 128, false, "11 22", "04 bb 00 06 02 80 00 00 11 22"},
    {"16-bit offset keeps the low bits", 0x05, 1, 0x12345, false, "", "04 6e 00 05 01 45 23 00"},
    {"screen data, 24-bit offset 99960", 0x21, 40, 99960, true, "", "04 48 01 21 28 78 86 01"},
    {"full data of 0xff",
     0x15, 56, 0, false,
     "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff "
     "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff",
     "04 15 38 15 38 00 00 00 "
     "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff "
     "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"},
};

TEST(CommandReport, BuildsAndSealsRequestsFromTable) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.name);
    BYTE report[kCommandReportSize];
    std::fill(std::begin(report), std::end(report), 0xCC);  // init must clear everything
    InitCommandRequest(report, c.command);
    SetCommandChunk(report, c.length, c.offset, c.offset24);
    std::vector<BYTE> data = Hex64(c.data);
    std::copy(data.begin(), data.begin() + kCommandDataSize, report + kCommandDataOffset);
    // Sealing comes last because the sum covers the command, the chunk header and the data; a byte
    // set afterwards would leave a stale checksum.
    SealCommandReport(report);
    EXPECT_EQ(std::vector<BYTE>(report, report + kCommandReportSize), Hex64(c.expected));
    EXPECT_TRUE(IsCommandReportSealed(report));
    // A 16-bit offset loses its upper bits: 0x12345 goes out as 45 23 and reads back as 0x2345.
    EXPECT_EQ(GetCommandOffset(report, c.offset24), c.offset24 ? c.offset & 0xFFFFFF : c.offset & 0xFFFF);
  }
}

TEST(CommandReport, ChecksumCoversBytesThreeToSixtyThreeOnly) {
  std::vector<BYTE> report = Hex64("04 00 00 06 02 80 00 00 11 22");
  SealCommandReport(report.data());
  // Report id and checksum bytes are outside the sum; the last byte is inside.
  report[0] = 0x99;
  EXPECT_TRUE(IsCommandReportSealed(report.data()));
  report[63] = 1;
  EXPECT_FALSE(IsCommandReportSealed(report.data()));
  // The report still stores the 0xBB it was sealed with, while its bytes now add up to 0xBC, which
  // is why the check above fails.
  EXPECT_EQ(CommandChecksum(report.data()), 0xBB + 1);
}

TEST(CommandReport, ReplyCheckTable) {
  // A failed exchange wins over the status byte: kLinkNoReply stays kLinkNoReply even with status
  // 0xFF. The status counts only after kLinkSuccess, where 0xFF and 0xFE become errors and 0x01
  // passes like 0x00.
  struct Case {
    LinkResult exchange;
    BYTE status;
    LinkResult expected;
  } cases[] = {
      {kLinkSuccess, 0x00, kLinkSuccess},       {kLinkSuccess, 0x01, kLinkSuccess},
      {kLinkSuccess, 0xFF, kLinkStatusError},   {kLinkSuccess, 0xFE, kLinkStatusBusy},
      {kLinkNoReply, 0xFF, kLinkNoReply},       {kLinkWriteFailed, 0x00, kLinkWriteFailed},
      {kLinkDeviceAbsent, 0xFE, kLinkDeviceAbsent},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> reply = Hex64("04 00 00 05 00 00 00");
    // A reply carries its status in byte 7, the place a request uses for the third offset byte.
    reply[7] = c.status;
    EXPECT_EQ(CheckCommandReply(c.exchange, reply.data()), c.expected)
        << "exchange " << c.exchange << " status " << int(c.status);
  }
}

TEST(CommandReport, ReplyMatchTable) {
  // A reply of 0xAA to another command means an absent device only when it came through the
  // receiver. If the request was itself 0xAA, the same reply is a plain echo, so the echo takes
  // precedence.
  struct Case {
    BYTE command;
    BYTE replyCommand;
    bool receiver;
    ReplyMatch expected;
  } cases[] = {
      {0x05, 0x05, false, ReplyMatch::Echo},           {0x05, 0x05, true, ReplyMatch::Echo},
      {0x05, 0xAA, true, ReplyMatch::ReceiverAbsent},  {0x05, 0xAA, false, ReplyMatch::Other},
      {0xAA, 0xAA, true, ReplyMatch::Echo},            {0x05, 0x06, true, ReplyMatch::Other},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> reply = Hex64("04 00 00");
    reply[3] = c.replyCommand;
    EXPECT_EQ(MatchReply(c.command, reply.data(), c.receiver), c.expected)
        << int(c.command) << " answered by " << int(c.replyCommand) << (c.receiver ? " via receiver" : "");
  }
}

TEST(CommandReport, TraceLineFormat) {
  BYTE bytes[32];
  // At i = 29 the product is 261 and is cut to 05, so the line also shows that small values keep
  // their leading zero.
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<BYTE>(i * 9);
  // Bytes stand in groups of four, with three spaces between the groups of the first sixteen bytes
  // and two from there on. The line ends without trailing spaces.
  EXPECT_EQ(FormatReportTraceLine(bytes, 32),
            L"00 09 12 1b   24 2d 36 3f   48 51 5a 63   6c 75 7e 87  90 99 a2 ab  b4 bd c6 cf  "
            L"d8 e1 ea f3  fc 05 0e 17");
  EXPECT_EQ(FormatReportTraceLine(bytes, 6), L"00 09 12 1b   24 2d");
  EXPECT_EQ(FormatReportTraceLine(bytes, 0), L"");
}

}  // namespace
