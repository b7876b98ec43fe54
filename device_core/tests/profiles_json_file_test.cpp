/*
 * Checks the functions that turn a Json::Value into the program's file text, write and read that
 * text, copy files byte for byte and set damaged ones aside, plus the accessors that cope with
 * values of the wrong type. The text tests compare exact bytes, because layout, line ends and
 * escapes are part of the file form. The file tests work in a TempFolder of their own: WriteBytes
 * sets the scene, the tested function runs, then ReadBytes or a directory listing shows what is
 * left. File() gives the wide path for the tested functions and NativeFile() the path for the
 * helpers and std::filesystem; the same name in both means the same file.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/writer.h>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/tests/profiles_test_util.h"
#include "platform/win/wintrace.h"

namespace {

using profiles_test::Parse;
using profiles_test::ReadBytes;
using profiles_test::TempFolder;
using profiles_test::WriteBytes;


// The file form ends with CR LF twice, so an empty line follows the closing brace; an empty array
// stays on its member's line as [].
TEST(JsonFileText, EmptyDeviceListHasTheFileForm) {
  Json::Value document;
  document["Device"] = Json::Value(Json::arrayValue);
  EXPECT_EQ(JsonFileText(document), "{\r\n   \"Device\" : []\r\n}\r\n\r\n");
}

// Nested objects and arrays, arrays on one line up to the margin, raw UTF-8, escapes.
TEST(JsonFileText, GoldenBytes) {
  Json::Value section;
  section["Ctl"] = "a\"b\\c/\n\t\r\b\f\x01\x1f\x7f";
  section["Empty"] = Json::Value(Json::arrayValue);
  section["EmptyObj"] = Json::Value(Json::objectValue);
  section["LightInfo"]["Red"] = 1;
  section["LightInfo"]["Blue"] = 255;
  section["Name"] = "Gr\xC3\xBCn \xE2\x98\x83";  // "Grün ☃"
  // An array that holds non-empty arrays is broken over lines whatever its length, while its inner
  // arrays still fit on one line.
  section["Nested"][0][0] = 1;
  section["Nested"][0][1] = -2;
  section["Nested"][1][0] = true;
  section["Short"][0] = 1;
  section["Short"][1] = Json::Value();
  section["Short"][2] = "x";
  // "[ " + three quoted texts joined by ", " + " ]" is 73 columns: one line; one more is 74.
  section["Fits"][0] = std::string(20, 'a');
  section["Fits"][1] = std::string(20, 'b');
  section["Fits"][2] = std::string(19, 'c');
  // With quotes the texts take 22 + 22 + 21 = 65 columns, the two separators 4 and the brackets 4,
  // which makes 73 for Fits; the one extra letter here makes 74. Indentation and member name do
  // not count: the Fits line really is over 90 columns wide.
  section["Wraps"][0] = std::string(20, 'a');
  section["Wraps"][1] = std::string(20, 'b');
  section["Wraps"][2] = std::string(20, 'c');
  Json::Value document;
  document["Device"][0] = section;
  // The literal is split because f is a hex digit: unsplit, the compiler would read \xBCf as one
  // longer escape.
  document["ProfileName"] = "Pr\xC3\xBC" "fung";

  // Members come out sorted by name, not in the order of assignment: Fits was set after Short but
  // stands before LightInfo, and Blue precedes Red.
  const std::string expected =
      "{\r\n"
      "   \"Device\" : [\r\n"
      "      {\r\n"
      "         \"Ctl\" : \"a\\\"b\\\\c/\\n\\t\\r\\b\\f\\u0001\\u001F\x7f\",\r\n"
      "         \"Empty\" : [],\r\n"
      "         \"EmptyObj\" : {},\r\n"
      "         \"Fits\" : [ \"aaaaaaaaaaaaaaaaaaaa\", \"bbbbbbbbbbbbbbbbbbbb\", \"ccccccccccccccccccc\" ],\r\n"
      "         \"LightInfo\" : {\r\n"
      "            \"Blue\" : 255,\r\n"
      "            \"Red\" : 1\r\n"
      "         },\r\n"
      "         \"Name\" : \"Gr\xC3\xBCn \xE2\x98\x83\",\r\n"
      "         \"Nested\" : [\r\n"
      "            [ 1, -2 ],\r\n"
      "            [ true ]\r\n"
      "         ],\r\n"
      "         \"Short\" : [ 1, null, \"x\" ],\r\n"
      "         \"Wraps\" : [\r\n"
      "            \"aaaaaaaaaaaaaaaaaaaa\",\r\n"
      "            \"bbbbbbbbbbbbbbbbbbbb\",\r\n"
      "            \"cccccccccccccccccccc\"\r\n"
      "         ]\r\n"
      "      }\r\n"
      "   ],\r\n"
      "   \"ProfileName\" : \"Pr\xC3\xBC" "fung\"\r\n"
      "}\r\n"
      "\r\n";
  EXPECT_EQ(JsonFileText(document), expected);

  TempFolder folder;
  // The file must hold the same bytes as JsonFileText gives, so a line-end translation on the way
  // to the disk would show up here as a difference.
  ASSERT_EQ(WriteJsonFile(folder.File("p.Json"), document), 0);
  EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json")), expected);
}

// A comment on a value's line runs to the line end, even when it ends in a blank: what follows
// it (the next member or item, the closing bracket) starts a new line.
TEST(JsonFileText, SameLineCommentsEndTheirLine) {
  // The input text carries comments, so the expected output depends on Parse keeping them in the
  // document. In the last row the comment stands before the comma in the input and after it in the
  // output.
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"comment ending in a blank before the next member", "{\"Blue\": 9, // mine \n\"Green\": 7}",
       "{\r\n   \"Blue\" : 9, // mine \r\n   \"Green\" : 7\r\n}\r\n\r\n"},
      {"on the last member", "{\"\":8// \n}", "{\r\n   \"\" : 8 // \r\n}\r\n\r\n"},
      {"on an array item", "[1, // one \n 2]", "[\r\n   1, // one \r\n   2\r\n]\r\n\r\n"},
      {"nested, with a comment without the blank", "{\"a\": {\"b\": 1 /* x */ , \"c\": 2 // y \n}, \"d\": 3}",
       "{\r\n   \"a\" : {\r\n      \"b\" : 1, /* x */\r\n      \"c\" : 2 // y \r\n   },\r\n"
       "   \"d\" : 3\r\n}\r\n\r\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value document = Parse(c.text);
    EXPECT_EQ(JsonFileText(document), c.expected);
    ASSERT_EQ(WriteJsonFile(folder.File("commented.Json"), document), 0);
    // Comparing Json::Value objects ignores comments, so this checks the data alone. If a member
    // were written on the same line after "// mine ", the reader would take it for part of the
    // comment and the values would differ.
    EXPECT_EQ(ReadJsonFile(folder.File("commented.Json")), document);
  }
}

// Where jsoncpp's own styled writer and ours must agree: documents without non-ASCII text and
// without control characters other than the short escapes (jsoncpp writes \u escapes in lower
// case and escapes non-ASCII text; the program's form does neither).
TEST(StyledJsonText, LayoutMatchesTheStyledWriterOfTheLibrary) {
  // The expected text is not spelled out: whatever the library's writer gives for the parsed
  // document is the reference. A new row therefore has to stay within the limits named above, or
  // the two forms differ by design.
  const char* const documents[] = {
      "null",
      "42",
      "\"text\"",
      "[]",
      "{}",
      "[ 1, 2, 3 ]",
      "{ \"b\": 1, \"a\": { \"d\": [], \"c\": {} }, \"\": \"empty key\", \"q\\\"k\": \"\\t\\n\" }",
      // 24 short items stay on one line; 25 items never do.
      "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24]",
      "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]",
      "[[1,[2,[3,[]]]],{},[{}],[{\"a\":[1,2]}]]",
      "{\"r\": [0.1, 12.5, -0.0, 1e300, 100000.0, 1e20, 3.0]}",
      "{\"n\": [-9223372036854775808, 18446744073709551615, 0, -1]}",
      "[true, false, null, \"a\", [], {}]",
      "{\"long\": [\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"]}",
      // Comments kept by the reader are written around their values.
      "// head\n{\n  // before a\n  \"a\": 1, // same line\n  \"b\": [1, /* in */ 2],\n  \"c\": {\n"
      "    /* one\n       two */\n    \"d\": null\n  }\n}\n// tail\n",
      "[\n  // first\n  1,\n  2 // second\n]",
  };
  // This writer ends lines with a bare LF, so StyledJsonText has to do the same; the CR LF line
  // ends and the extra empty line belong to JsonFileText. One writer can serve the whole loop
  // because write() starts afresh on each call.
  Json::StyledWriter library;
  for (const char* text : documents) {
    const Json::Value document = Parse(text);
    EXPECT_EQ(StyledJsonText(document), library.write(document)) << text;
  }
}

// Covers what text could lose on the way: four-byte UTF-8, a zero character inside a string,
// integers at the edges of 32 and 64 bits, tiny reals, deep nesting and an empty key. The zero
// character survives only as an escape, since a raw zero byte ends the text for ReadJsonFile.
TEST(JsonFile, RoundTripGivesAnEqualValue) {
  const char* const documents[] = {
      "{\"Device\": [{\"LightInfo\": {\"Red\": 255, \"SelectItem\": 3}, \"KeyList\": [{\"Assignment\": 65536}]}],"
      " \"profilename\": \"Pr\xC3\xBC" "fung \xF0\x9F\x8E\xAE\", \"ctl\": \"\\u0001\\u0000x\\u001f\\\"\"}",
      "[1, -1, 4294967295, -2147483648, 9223372036854775807, 0.5, -1e-300, true, false, null]",
      "{\"deep\": [[[[[[[[[[{\"x\": []}]]]]]]]]]], \"empty\": {}, \"\": \"\"}",
      "\"just text\"",
  };
  TempFolder folder;
  for (const char* text : documents) {
    const Json::Value document = Parse(text);
    ASSERT_EQ(WriteJsonFile(folder.File("round.Json"), document), 0);
    // Equality in jsoncpp includes the value's type, so a real that came back as an integer would
    // fail as well. The file name is reused, which makes each round after the first replace an
    // existing file.
    EXPECT_EQ(ReadJsonFile(folder.File("round.Json")), document) << text;
  }
}

TEST(ReadJsonFile, DamagedAndOddFiles) {
  struct Case {
    const char* name;
    // A std::string, because some rows contain zero bytes. Those rows pass an explicit length: a
    // plain literal would be cut at its first zero. In the first of them, 8 bytes of JSON, the
    // zero and one more brace make 10.
    std::string bytes;
    const char* expected;  // JSON text of the result; nullptr for null
  };
  const Case cases[] = {
      {"empty", "", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{}", nullptr},
      {"not JSON", "{\"Device\": [", nullptr},
      {"garbage", "\x89PNG\r\n\x1a\n", nullptr},
      {"zero byte ends the text", std::string("{\"a\": 1}\0{", 10), "{\"a\": 1}"},
      {"zero byte first", std::string("\0{}", 3), nullptr},
      {"comments", "/* c */ {\"a\": // x\n 2}", "{\"a\": 2}"},
      {"scalar root", "  7 ", "7"},
      {"nesting beyond the reader's limit", std::string(100000, '['), nullptr},
      {"CR LF file", "{\r\n   \"a\" : [ 1, 2 ]\r\n}\r\n\r\n", "{\"a\": [1, 2]}"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder.NativeFile("f.Json"), c.bytes);
    const Json::Value read = ReadJsonFile(folder.File("f.Json"));
    // Failure shows up as a null value, not as an exception. That includes the row with 100000
    // open brackets, where jsoncpp gives up at its depth limit.
    if (c.expected == nullptr) {
      EXPECT_TRUE(read.isNull()) << c.name;
    } else {
      EXPECT_EQ(read, Parse(c.expected)) << c.name;
    }
  }
  // A folder is no file.
  EXPECT_TRUE(ReadJsonFile(folder.Path().wstring()).isNull());
}

TEST(ReadJsonFile, MissingFileTracesTheErrorAndThePath) {
  TempFolder folder;
  // The capture has to exist before the read, or the traces of the call would be missed.
  platform::TraceCapture trace;
  const std::wstring path = folder.File("missing.Json");
  EXPECT_TRUE(ReadJsonFile(path).isNull());
  const std::vector<std::wstring> lines = trace.Lines();
  // A failed read traces twice: first the message with the error code, here 2, closed by a line
  // feed, then the bare path without one. The size is asserted first because the next lines index
  // into the list.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"readjsonFile 错误吗：：2\n");
  EXPECT_EQ(lines[1], path);
}

// The same message is traced on success, with code 0 and without the path line. The file is
// written before the capture starts, so only the read can add lines.
TEST(ReadJsonFile, ReadingTracesSuccessToo) {
  TempFolder folder;
  WriteBytes(folder.NativeFile("ok.Json"), "{}");
  platform::TraceCapture trace;
  EXPECT_TRUE(ReadJsonFile(folder.File("ok.Json")).isObject());
  EXPECT_EQ(trace.Lines(), std::vector<std::wstring>{L"readjsonFile 错误吗：：0\n"});
}

TEST(WriteJsonFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempFolder folder;
  // The old content is far longer than the new 20 bytes, so writing over it without cutting the
  // file would leave a tail of x behind.
  WriteBytes(folder.NativeFile("p.Json"), std::string(5000, 'x'));
  Json::Value document;
  document["a"] = 1;
  ASSERT_EQ(WriteJsonFile(folder.File("p.Json"), document), 0);
  EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json")), "{\r\n   \"a\" : 1\r\n}\r\n\r\n");
  // The name check alone would also pass on an empty folder; the count proves that exactly one
  // entry, the target, is there.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().filename(), "p.Json");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(WriteJsonFile, FailureIsReportedAndChangesNothing) {
  TempFolder folder;
  Json::Value document;
  document["a"] = 1;
  // A missing parent folder is an error: WriteJsonFile returns -1 and does not create the folder.
  EXPECT_EQ(WriteJsonFile(folder.File("no-such-folder/p.Json"), document), -1);
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("no-such-folder")));
  // A folder in the target's place cannot be replaced by a file.
  std::filesystem::create_directory(folder.NativeFile("taken.Json"));
  EXPECT_EQ(WriteJsonFile(folder.File("taken.Json"), document), -1);
  EXPECT_TRUE(std::filesystem::is_directory(folder.NativeFile("taken.Json")));
  // The one entry left is the folder taken.Json itself, so the failed write has not left a file of
  // its own beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(WriteJsonFile, ARewrittenFileKeepsItsMode) {
  TempFolder folder;
  WriteBytes(folder.NativeFile("private.Json"), "{}");
  // permissions() replaces the whole mode by default, so group and others have no access before
  // the write. Replacing the file by a newly created one would lose this unless the mode is
  // carried over.
  std::filesystem::permissions(folder.NativeFile("private.Json"), std::filesystem::perms::owner_read |
                                                                      std::filesystem::perms::owner_write);
  Json::Value document;
  document["profilename"] = "p";
  ASSERT_EQ(WriteJsonFile(folder.File("private.Json"), document), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("private.Json")), document);
  EXPECT_EQ(std::filesystem::status(folder.NativeFile("private.Json")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CopyWholeFile, CopiesEveryByteOrLeavesTheTarget) {
  TempFolder folder;
  // The zero in the middle and the final 0xFF, which is not valid UTF-8, show that the copy treats
  // the content as plain bytes. sizeof minus 1 drops only the literal's own terminator; building
  // the string without a length would stop at the inner zero.
  static const char kBytes[] = "{\"a\": 1}\0after the zero\r\n\xFF";
  const std::string binary(kBytes, sizeof kBytes - 1);
  WriteBytes(folder.NativeFile("source.shoot"), binary);
  WriteBytes(folder.NativeFile("empty.shoot"), "");
  std::filesystem::create_directory(folder.NativeFile("folder.shoot"));
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    const char* targetBefore;  // null: no such file
    int result;
    std::string targetAfter;
  };
  const Case cases[] = {
      {"zero bytes and non-JSON copied whole", "source.shoot", "copy.shoot", nullptr, 0, binary},
      {"onto an existing file", "source.shoot", "old.shoot", "old", 0, binary},
      {"an empty file empties the target", "empty.shoot", "full.shoot", "full", 0, ""},
      {"onto itself", "source.shoot", "source.shoot", nullptr, 0, binary},
      {"missing source", "missing.shoot", "kept.shoot", "kept", -1, "kept"},
      {"a folder is no source", "folder.shoot", "kept.shoot", "kept", -1, "kept"},
  };
  for (const Case& c : cases) {
    // Null means that nothing is prepared. In the row "onto itself" the target exists all the
    // same, as it is the source written above. The two failing rows share kept.shoot, which is
    // written again for each.
    if (c.targetBefore != nullptr) WriteBytes(folder.NativeFile(c.target), c.targetBefore);
    EXPECT_EQ(CopyWholeFile(folder.File(c.source), folder.File(c.target)), c.result) << c.what;
    // Checked after failures too: with -1 the target must still hold its earlier bytes, so the
    // source has to prove readable before the target is touched for good.
    EXPECT_EQ(ReadBytes(folder.NativeFile(c.target)), c.targetAfter) << c.what;
  }
  EXPECT_EQ(CopyWholeFile(folder.File("source.shoot"), folder.File("no-such-folder/t.shoot")), -1);
  // The names made above end in .shoot, the folder included, so an entry with another extension
  // can only come from CopyWholeFile.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().extension(), ".shoot") << "no temporary file is left: " << entry.path();
  }
}

TEST(KeepDamagedFile, KeepsContentMovesNothingElse) {
  TempFolder folder;
  EXPECT_TRUE(KeepDamagedFile(folder.File("missing.Json")));
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("missing.Json.damaged")));

  WriteBytes(folder.NativeFile("empty.Json"), "");
  EXPECT_TRUE(KeepDamagedFile(folder.File("empty.Json")));
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("empty.Json.damaged")));

  WriteBytes(folder.NativeFile("bad.Json"), "{oops");
  EXPECT_TRUE(KeepDamagedFile(folder.File("bad.Json")));
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("bad.Json")));
  EXPECT_EQ(ReadBytes(folder.NativeFile("bad.Json.damaged")), "{oops");
}

TEST(KeepDamagedFile, NeverReplacesAKeptCopy) {
  TempFolder folder;
  // Each call moves bad.Json away, so the next round can write it anew. The oldest copy keeps the
  // plain .damaged name and later ones get .1, .2 and so on in order of arrival.
  for (const char* content : {"{one", "{two", "{three"}) {
    WriteBytes(folder.NativeFile("bad.Json"), content);
    EXPECT_TRUE(KeepDamagedFile(folder.File("bad.Json")));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("bad.Json")));
  EXPECT_EQ(ReadBytes(folder.NativeFile("bad.Json.damaged")), "{one");
  EXPECT_EQ(ReadBytes(folder.NativeFile("bad.Json.damaged.1")), "{two");
  EXPECT_EQ(ReadBytes(folder.NativeFile("bad.Json.damaged.2")), "{three");
  // A name taken by anything else is passed over too.
  std::filesystem::create_directory(folder.NativeFile("x.Json.damaged"));
  WriteBytes(folder.NativeFile("x.Json.damaged.1"), "kept");
  WriteBytes(folder.NativeFile("x.Json"), "{x");
  EXPECT_TRUE(KeepDamagedFile(folder.File("x.Json")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.NativeFile("x.Json.damaged")));
  EXPECT_EQ(ReadBytes(folder.NativeFile("x.Json.damaged.1")), "kept");
  // The folder holds the plain name and a file holds .1, so .2 is the first free one. Neither
  // occupant is changed.
  EXPECT_EQ(ReadBytes(folder.NativeFile("x.Json.damaged.2")), "{x");
}

TEST(JsonAccess, WrongTypesReadLikeAbsentValues) {
  const Json::Value doc = Parse(
      "{\"int\": 70000, \"neg\": -1, \"big\": 4294967297, \"huge\": 18446744073709551615,"
      " \"real\": 12.9, \"nreal\": -12.9, \"far\": 1e30, \"t\": true, \"f\": false, \"n\": null,"
      " \"s\": \"250\", \"a\": [5], \"o\": {\"x\": 1}}");
  struct Case {
    // One row gives the results of three accessors for the same member: JsonInt64, JsonBool and
    // JsonText.
    const char* key;
    std::int64_t int64;
    bool flag;
    const char* text;
  };
  // Integers beyond the signed range wrap, so 18446744073709551615 reads as -1. Reals are cut
  // towards zero (12.9 gives 12, -12.9 gives -12), and 1e30, which does not fit, gives 0 though it
  // still counts as true. A string is not parsed as a number: "250" gives 0 and false, and keeps
  // its text. Null, containers and absent members give 0, false and empty text.
  const Case cases[] = {
      {"int", 70000, true, "70000"},
      {"neg", -1, true, "-1"},
      {"big", 4294967297, true, "4294967297"},
      {"huge", -1, true, "18446744073709551615"},
      {"real", 12, true, "12.9"},
      {"nreal", -12, true, "-12.9"},
      {"far", 0, true, "1e+30"},
      {"t", 1, true, "true"},
      {"f", 0, false, "false"},
      {"n", 0, false, ""},
      {"s", 0, false, "250"},
      {"a", 0, false, ""},
      {"o", 0, false, ""},
      {"absent", 0, false, ""},
  };
  for (const Case& c : cases) {
    const Json::Value& v = JsonMember(doc, c.key);
    EXPECT_EQ(JsonInt64(v), c.int64) << c.key;
    EXPECT_EQ(JsonBool(v), c.flag) << c.key;
    EXPECT_EQ(JsonText(v), c.text) << c.key;
  }
  // JsonInt keeps the low 32 bits: 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(JsonInt(JsonMember(doc, "big")), 1);
  // Containers of the wrong kind.
  EXPECT_TRUE(JsonMember(JsonMember(doc, "a"), "x").isNull());
  EXPECT_TRUE(JsonItem(JsonMember(doc, "o"), Json::ArrayIndex{0}).isNull());
  // A negative index in the signed form reads as null instead of turning into a huge unsigned one.
  EXPECT_TRUE(JsonItem(JsonMember(doc, "a"), std::int64_t{-1}).isNull());
  EXPECT_EQ(JsonInt(JsonItem(JsonMember(doc, "a"), std::int64_t{0})), 5);
  // The object has one member, yet its array size is 0; only real arrays have a length here.
  EXPECT_EQ(JsonArraySize(JsonMember(doc, "o")), 0u);
  EXPECT_EQ(JsonArraySize(JsonMember(doc, "a")), 1u);
}

TEST(JsonAccess, WritingReplacesValuesOfTheWrongKind) {
  Json::Value doc = Parse("{\"Device\": 5, \"keep\": 1}");
  // Works from the inside out on references into doc: the 5 becomes an array, which grows to three
  // items with nulls in front, and item 2 becomes an object that takes x. The old value 5 is lost,
  // while the sibling "keep" is untouched.
  JsonObjectMember(JsonArrayItem(JsonObjectMember(doc, "Device"), 2), "x") = 3;
  EXPECT_EQ(doc, Parse("{\"Device\": [null, null, {\"x\": 3}], \"keep\": 1}"));
}

}  // namespace
