// JSON files: every JSON file of the program is read whole into one Json::Value and written whole.
//
// The file form is the program's own and stays byte-exact across versions: the styled layout
// (indent of three spaces, arrays of short scalars on one line within a right margin of 74
// columns, object members in ascending byte order of their keys), non-ASCII text as raw UTF-8,
// quotation marks, backslashes and control characters escaped (\b \f \n \r \t, else \u with four
// upper-case hexadecimal digits), CR LF line ends, an empty last line, no byte-order mark.
// Paths are wide text ("/" separated); they reach the file system as UTF-8.
#pragma once

#include <string>

#include <json/value.h>

// The file's bytes up to its first zero byte; empty when the file is missing, unreadable or
// shorter than its size said. Traces the open's error code ("readjsonFile 错误吗：：%d") on every
// call, as the program always has.
std::string ReadFileToString(const std::wstring& path);

// The parsed document, or null for a missing, empty, unreadable or invalid file (the path then
// goes to the trace). Comments are allowed and kept with the values; a leading byte-order mark is
// not skipped, so such a file reads as null. Never throws.
Json::Value ReadJsonFile(const std::wstring& path);
// The document of a JSON text as ReadJsonFile parses a file's bytes (controls keep JSON texts in
// their user data); null when it does not parse. Never throws.
Json::Value ParseJsonText(const std::string& text);

// Writes the document in the file form above, replacing the file durably
// (platform::ReplaceFileContents): the target holds either its old or its new content, never a
// part, also after a power cut, and a rewritten file keeps its permission bits. Returns 0 when
// the file was written and -1 when it was not (folder missing, no permission, disk full); the
// target is then unchanged.
int WriteJsonFile(const std::wstring& path, const Json::Value& document);

// Copies a file's bytes whole (any content, JSON or not) onto target through the same durable
// replace. The source is read to its end before anything is written, so a file copied onto
// itself stays byte-identical; a source that cannot be read (missing, a folder, a read error)
// leaves the target untouched.
// 0 when the target now holds the source's bytes, -1 when nothing was written.
int CopyWholeFile(const std::wstring& source, const std::wstring& target);

// The styled text of a document with LF line ends, ending in one line feed: the text that goes
// into a file (and into controls' user data) before line ends are made CR LF.
std::string StyledJsonText(const Json::Value& document);
// The exact bytes WriteJsonFile writes: the styled text with CR LF line ends and one more CR LF.
std::string JsonFileText(const Json::Value& document);

// Keeps an existing file that the program cannot read as its data beside it before the program
// rebuilds the file: as "<path>.damaged", or when a copy was kept before, under the first free
// name of "<path>.damaged.1", "<path>.damaged.2", ...; a kept copy is never replaced. True when
// the file is kept or there is nothing to keep (missing or empty file); false when it could not
// be moved, in which case the caller must not overwrite it.
bool KeepDamagedFile(const std::wstring& path);
