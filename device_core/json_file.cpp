#include "device_core/json_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <json/reader.h>

#include "platform/win/winfile.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace fs = std::filesystem;

namespace {

// Paths reach the file system as UTF-8 bytes, whatever the process locale says.
fs::path NativePath(const std::wstring& path) {
  return fs::path(platform::ToUtf8(path));
}

void Trace(const std::wstring& text) {
  OutputDebugStringW(text.c_str());
}

// The Windows error code a failed open leaves behind, for the trace line.
DWORD OpenErrorCode(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// The styled layout: a value per line inside objects and multi-line arrays, short arrays of
// scalars on one line. Comments that the reader kept with a value are written around it.
class StyledTextWriter {
 public:
  std::string Write(const Json::Value& root) {
    document_.clear();
    indent_.clear();
    collecting_ = false;
    commentOpen_ = false;
    WriteCommentBefore(root);
    WriteValue(root);
    WriteCommentAfter(root);
    document_ += '\n';
    return std::move(document_);
  }

 private:
  static constexpr std::size_t kIndentSize = 3;
  static constexpr std::size_t kRightMargin = 74;

  void Push(const std::string& text) {
    if (collecting_) {
      childValues_.push_back(text);
    } else {
      document_ += text;
    }
  }

  void WriteValue(const Json::Value& value) {
    switch (value.type()) {
      case Json::nullValue:
        Push("null");
        break;
      case Json::intValue:
        Push(std::to_string(value.asLargestInt()));
        break;
      case Json::uintValue:
        Push(std::to_string(value.asLargestUInt()));
        break;
      case Json::realValue:
        Push(RealText(value.asDouble()));
        break;
      case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        Push(value.getString(&begin, &end) ? Quoted(begin, end) : std::string());
        break;
      }
      case Json::booleanValue:
        Push(value.asBool() ? "true" : "false");
        break;
      case Json::arrayValue:
        WriteArray(value);
        break;
      case Json::objectValue:
        WriteObject(value);
        break;
    }
  }

  void WriteObject(const Json::Value& value) {
    const Json::Value::Members members = value.getMemberNames();
    if (members.empty()) {
      Push("{}");
      return;
    }
    WriteWithIndent("{");
    Indent();
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::string& name = members[i];
      const Json::Value& child = *value.find(name.data(), name.data() + name.size());
      WriteCommentBefore(child);
      WriteWithIndent(Quoted(name.data(), name.data() + name.size()));
      document_ += " : ";
      WriteValue(child);
      if (i + 1 < members.size()) {
        document_ += ',';
      }
      WriteCommentAfter(child);
    }
    Unindent();
    WriteWithIndent("}");
  }

  void WriteArray(const Json::Value& value) {
    const Json::ArrayIndex size = value.size();
    if (size == 0) {
      Push("[]");
      return;
    }
    if (IsMultiLineArray(value)) {
      WriteWithIndent("[");
      Indent();
      // Filled only when every item is a scalar or empty; then the items were formatted already.
      const bool formatted = !childValues_.empty();
      std::vector<std::string> items;
      items.swap(childValues_);
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        const Json::Value& child = value[i];
        WriteCommentBefore(child);
        if (formatted) {
          WriteWithIndent(items[i]);
        } else {
          WriteIndent();
          WriteValue(child);
        }
        if (i + 1 < size) {
          document_ += ',';
        }
        WriteCommentAfter(child);
      }
      Unindent();
      WriteWithIndent("]");
    } else {
      std::string line = "[ ";
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        if (i > 0) {
          line += ", ";
        }
        line += childValues_[i];
      }
      line += " ]";
      childValues_.clear();
      Push(line);
    }
  }

  // One line holds the array when it has fewer than 25 items, none of them a non-empty array or
  // object and none with a comment, and "[ " + items joined by ", " + " ]" stays below 74 columns.
  // Formats the items into childValues_ whenever no nested container decided it before.
  bool IsMultiLineArray(const Json::Value& value) {
    const Json::ArrayIndex size = value.size();
    bool multiLine = size * 3 >= kRightMargin;
    childValues_.clear();
    for (Json::ArrayIndex i = 0; i < size && !multiLine; ++i) {
      const Json::Value& child = value[i];
      multiLine = (child.isArray() || child.isObject()) && !child.empty();
    }
    if (!multiLine) {
      childValues_.reserve(size);
      collecting_ = true;
      std::size_t lineLength = 4 + (size - 1) * 2;
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        if (HasComment(value[i])) {
          multiLine = true;
        }
        WriteValue(value[i]);
        lineLength += childValues_[i].size();
      }
      collecting_ = false;
      multiLine = multiLine || lineLength >= kRightMargin;
    }
    return multiLine;
  }

  void WriteIndent() {
    if (!document_.empty()) {
      const char last = document_.back();
      // A blank just written is the indentation or the " : " before a value, unless it ends a
      // comment on the line: a comment always runs to the line end, so what follows it starts
      // a new line (else a comment ending in a blank would swallow the next member).
      if (last == ' ' && !commentOpen_) {  // already indented
        return;
      }
      if (last != '\n') {
        document_ += '\n';
      }
    }
    commentOpen_ = false;
    document_ += indent_;
  }

  void WriteWithIndent(const std::string& text) {
    WriteIndent();
    document_ += text;
  }

  void Indent() { indent_.append(kIndentSize, ' '); }
  void Unindent() { indent_.resize(indent_.size() - kIndentSize); }

  static bool HasComment(const Json::Value& value) {
    return value.hasComment(Json::commentBefore) || value.hasComment(Json::commentAfterOnSameLine) ||
           value.hasComment(Json::commentAfter);
  }

  void WriteCommentBefore(const Json::Value& value) {
    if (!value.hasComment(Json::commentBefore)) {
      return;
    }
    document_ += '\n';
    WriteIndent();
    const std::string comment = value.getComment(Json::commentBefore);
    for (std::size_t i = 0; i < comment.size(); ++i) {
      document_ += comment[i];
      if (comment[i] == '\n' && i + 1 < comment.size() && comment[i + 1] == '/') {
        WriteIndent();
      }
    }
    // The reader strips a comment's last line end.
    document_ += '\n';
  }

  void WriteCommentAfter(const Json::Value& value) {
    if (value.hasComment(Json::commentAfterOnSameLine)) {
      document_ += ' ';
      document_ += value.getComment(Json::commentAfterOnSameLine);
      commentOpen_ = true;
    }
    if (value.hasComment(Json::commentAfter)) {
      document_ += '\n';
      document_ += value.getComment(Json::commentAfter);
      document_ += '\n';
    }
  }

  // Quotation marks, backslashes and control characters escaped; every other byte, non-ASCII
  // UTF-8 included, as it is.
  static std::string Quoted(const char* begin, const char* end) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<std::size_t>(end - begin) + 2);
    out += '"';
    for (const char* p = begin; p != end; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
          break;
      }
    }
    out += '"';
    return out;
  }

  // 17 significant digits (enough to read back the same double), always with a "." or an
  // exponent so that the value reads back as a real number.
  static std::string RealText(double real) {
    if (std::isnan(real)) {
      return "null";
    }
    if (std::isinf(real)) {
      return real < 0 ? "-1e+9999" : "1e+9999";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::general, 17);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos && text.find('e') == std::string::npos) {
      text += ".0";
    }
    return text;
  }

  std::string document_;
  std::string indent_;
  std::vector<std::string> childValues_;
  bool collecting_ = false;
  bool commentOpen_ = false;  // the text ends in a comment on the current line
};

}  // namespace

std::string ReadFileToString(const std::wstring& path) {
  const fs::path file = NativePath(path);
  std::error_code status;
  std::ifstream stream;
  int openError = EISDIR;
  // A folder opens as a stream on Linux and reports a nonsense size: it is no file to read.
  if (!fs::is_directory(file, status)) {
    errno = 0;
    stream.open(file, std::ios::binary);
    openError = stream.is_open() ? 0 : (errno == 0 ? ENOENT : errno);
  }
  wchar_t line[64];
  std::swprintf(line, sizeof line / sizeof line[0], L"readjsonFile 错误吗：：%d\n",
                static_cast<int>(OpenErrorCode(openError)));
  Trace(line);
  if (!stream.is_open()) {
    return std::string();
  }
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  if (size <= 0) {
    return std::string();
  }
  stream.seekg(0, std::ios::beg);
  std::string content;
  try {
    content.assign(static_cast<std::size_t>(size), '\0');
  } catch (const std::exception&) {
    return std::string();  // larger than memory: unreadable
  }
  stream.read(content.data(), size);
  if (stream.gcount() != size) {
    return std::string();
  }
  // The content is taken as a zero-terminated text.
  const std::size_t zero = content.find('\0');
  if (zero != std::string::npos) {
    content.resize(zero);
  }
  return content;
}

Json::Value ReadJsonFile(const std::wstring& path) {
  const std::string text = ReadFileToString(path);
  if (text.empty()) {
    Trace(path);
    return Json::Value();
  }
  return ParseJsonText(text);
}

Json::Value ParseJsonText(const std::string& text) {
  try {
    Json::Reader reader;  // lenient: comments allowed and collected, any root value
    Json::Value root;
    if (reader.parse(text, root, true)) {
      return root;
    }
  } catch (const std::exception&) {
    // Nesting beyond the reader's depth limit: as invalid as any other damaged file.
  }
  return Json::Value();
}

std::string StyledJsonText(const Json::Value& document) {
  return StyledTextWriter().Write(document);
}

std::string JsonFileText(const Json::Value& document) {
  const std::string styled = StyledJsonText(document);
  std::string text;
  text.reserve(styled.size() + styled.size() / 16 + 2);
  for (const char c : styled) {
    if (c == '\n') {
      text += '\r';
    }
    text += c;
  }
  text += "\r\n";
  return text;
}

int WriteJsonFile(const std::wstring& path, const Json::Value& document) {
  if (!platform::ReplaceFileContents(path, JsonFileText(document))) {
    Trace(L"WriteJsonFile failed: " + path + L"\n");
    return -1;
  }
  return 0;
}

namespace {

// The file's bytes, all of them (zero bytes included); false when it is no plain file or cannot
// be read to its end.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  const fs::path file = NativePath(path);
  std::error_code status;
  if (!fs::is_regular_file(file, status)) return false;
  std::ifstream stream(file, std::ios::binary);
  if (!stream.is_open()) return false;
  try {
    char chunk[1 << 16];
    for (;;) {
      stream.read(chunk, sizeof chunk);
      bytes.append(chunk, static_cast<std::size_t>(stream.gcount()));
      if (stream.eof()) return !stream.bad();
      if (!stream) return false;
    }
  } catch (const std::exception&) {
    return false;  // larger than memory
  }
}

}  // namespace

int CopyWholeFile(const std::wstring& source, const std::wstring& target) {
  // Read whole before anything is written, so that a file copied onto itself keeps its bytes.
  std::string bytes;
  if (!ReadWholeFile(source, bytes)) {
    Trace(L"CopyWholeFile: cannot read " + source + L"\n");
    return -1;
  }
  if (!platform::ReplaceFileContents(target, bytes)) {
    Trace(L"CopyWholeFile failed: " + target + L"\n");
    return -1;
  }
  return 0;
}

bool KeepDamagedFile(const std::wstring& path) { return platform::KeepDamagedFile(path); }
