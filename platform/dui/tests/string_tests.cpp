// CDuiString and the attribute value parsers.
#include <gtest/gtest.h>

#include "platform/dui/duistring.h"
#include "platform/dui/uibase.h"

using namespace DuiLib;

TEST(DuiString, FormatReadsWideConversionsTheWindowsWay) {
  CDuiString s;
  s.Format(L"%s_parent:%d", L"group", -42);
  EXPECT_EQ(s.str(), L"group_parent:-42");
  s.Format(L"[%c|%5s|%-3d|%%|%hs]", L'x', L"ab", 7, "narrow");
  EXPECT_EQ(s.str(), L"[x|   ab|7  |%|narrow]");
  s.Format(L"%02d_%03d %ls", 5, 9, L"w");
  EXPECT_EQ(s.str(), L"05_009 w");
  // Longer than the first buffer.
  std::wstring big(1000, L'a');
  s.Format(L"%s!", big.c_str());
  EXPECT_EQ(s.GetLength(), 1001);
}

// Equality with a C string holds exactly when the texts are the same, whichever is longer; a
// null text equals only the empty string, and a string holding a nul is no C string's equal.
TEST(DuiString, EqualsACStringExactly) {
  const struct {
    std::wstring string;
    const wchar_t* text;
    bool equal;
  } cases[] = {
      {L"timer", L"timer", true},  {L"timer", L"time", false},   {L"time", L"timer", false},
      {L"timer", L"Timer", false}, {L"", L"", true},             {L"", nullptr, true},
      {L"x", nullptr, false},      {L"", L"x", false},           {std::wstring(L"ab\0c", 4), L"ab", false},
      {std::wstring(L"ab\0", 3), L"ab", false},
  };
  for (const auto& c : cases) {
    const CDuiString s(c.string);
    EXPECT_EQ(s == c.text, c.equal) << c.string.size() << " characters against " << (c.text ? "a text" : "null");
    EXPECT_EQ(s != c.text, !c.equal);
    EXPECT_EQ(c.text == s, c.equal);
  }
}

TEST(DuiString, EditingOperationsStayInsideTheString) {
  CDuiString s(L"Macro_12");
  EXPECT_EQ(s.CompareNoCase(L"MACRO_12"), 0);
  EXPECT_NE(s.Compare(L"MACRO_12"), 0);
  EXPECT_EQ(s.Left(5).str(), L"Macro");
  EXPECT_EQ(s.Mid(6).str(), L"12");
  EXPECT_EQ(s.Mid(20).str(), L"");
  EXPECT_EQ(s.Right(50).str(), L"Macro_12");
  EXPECT_EQ(s.Find(L'_'), 5);
  EXPECT_EQ(s.Find(L"12", 7), -1);
  EXPECT_EQ(s.GetAt(99), 0);
  EXPECT_EQ(s.Replace(L"1", L"one"), 1);
  EXPECT_EQ(s.str(), L"Macro_one2");
  CDuiString t(L"abc", 10);  // a length past the terminator stops there
  EXPECT_EQ(t.str(), L"abc");
  EXPECT_TRUE(CDuiString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
}

TEST(AttributeValues, ParseAsSkinsWriteThem) {
  EXPECT_EQ(ParseColor(L"#FF102030"), 0xFF102030u);
  EXPECT_EQ(ParseColor(L"#102030"), 0x00102030u);
  EXPECT_EQ(ParseColor(L"0xFFD20334"), 0xFFD20334u);
  EXPECT_EQ(ParseColor(L"D20334"), 0x00D20334u);
  RECT r = ParseRect(L"1, 2,3 ,4");
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 4);
  RECT partial = ParseRect(L"5,6");
  EXPECT_EQ(partial.left, 5);
  EXPECT_EQ(partial.right, 0);
  EXPECT_TRUE(ParseBool(L"TRUE"));
  EXPECT_FALSE(ParseBool(L"1"));
  EXPECT_EQ(ParseInt(L"  42px"), 42);
  EXPECT_EQ(ParseInt(L"x"), 0);
}
