// HKEY_CURRENT_USER kept as JSON files: "SOFTWARE\<product>\<rest>" lives in
// $XDG_CONFIG_HOME/<product>/registry.json as { "<rest>": { "<value name>": value } }, where a
// REG_DWORD is a JSON unsigned number and a REG_SZ a JSON string.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <json/json.h>

#include "platform/win/winshell.h"

namespace fs = std::filesystem;

namespace {

// The object behind an open HKEY. It holds names and no values, so each call looks the values up
// in g_cache and a handle outlives a reload.
struct RegKey {
  std::string product;  // UTF-8
  std::string subPath;  // the rest below the product, "\"-separated, UTF-8 ("" for the product key)
};

// Guards g_cache, and is held across the file reads and writes so that document and file change
// together.
std::mutex g_regMutex;
std::map<std::string, Json::Value> g_cache;  // product -> document

// Changes ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters alone.
std::string Upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

fs::path FileOf(const std::string& product) {
  return fs::path(platform::ToUtf8(platform::ConfigFolder())) / product / "registry.json";
}

// Needs g_regMutex. The file is read on the first use of a product; one that is missing or does
// not parse to an object counts as an empty document. The reference stays valid while other
// products are added, since map nodes do not move.
Json::Value& DocLocked(const std::string& product) {
  auto it = g_cache.find(product);
  if (it != g_cache.end()) return it->second;
  Json::Value doc(Json::objectValue);
  std::ifstream in;
  if (!platform::ConfigFolder().empty()) in.open(FileOf(product), std::ios::binary);
  if (in) {
    Json::CharReaderBuilder b;
    std::string errs;
    Json::Value parsed;
    if (Json::parseFromStream(b, in, &parsed, &errs) && parsed.isObject()) doc = parsed;
  }
  return g_cache[product] = doc;
}

// Needs g_regMutex and a document already in g_cache. The text goes to a temporary file in the
// same folder, which then replaces the old one by rename, so a reader sees either the old or the
// new content whole.
bool SaveLocked(const std::string& product) {
  if (platform::ConfigFolder().empty()) return false;  // no folder of the user's to keep it in
  const fs::path file = FileOf(product);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  Json::StreamWriterBuilder b;
  b["indentation"] = "  ";
  b["emitUTF8"] = true;
  const std::string text = Json::writeString(b, g_cache[product]);
  const fs::path tmp = file.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text << "\n";
    if (!out.flush()) return false;
  }
  fs::rename(tmp, file, ec);
  return !ec;
}

// Splits "SOFTWARE\Product\Rest" into its product and rest; false when not under SOFTWARE.
bool Parse(const std::wstring& full, RegKey& key) {
  std::string s = platform::ToUtf8(full);
  for (auto& c : s)
    if (c == '/') c = '\\';
  while (!s.empty() && s.back() == '\\') s.pop_back();
  const std::string prefix = "SOFTWARE\\";
  // The prefix matches in any case, while product and rest keep theirs: "software/Foo/Bar/Baz"
  // gives product "Foo" and subPath "Bar\Baz".
  if (Upper(s.substr(0, prefix.size())) != prefix) return false;
  s = s.substr(prefix.size());
  const auto slash = s.find('\\');
  key.product = s.substr(0, slash);
  key.subPath = slash == std::string::npos ? "" : s.substr(slash + 1);
  // The product becomes a folder name below the configuration folder, and "." or ".." would lead
  // out of its own folder.
  if (key.product.empty() || key.product == "." || key.product == ".." ||
      key.product.find('\0') != std::string::npos)
    return false;
  return true;
}

RegKey* FromHandle(HKEY h) {
  // The predefined roots are constants and not pointers to a RegKey, so they must never be
  // dereferenced or deleted.
  if (!h || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) return nullptr;
  return reinterpret_cast<RegKey*>(h);
}

// A subkey relative to a root or an open key.
bool Resolve(HKEY root, LPCWSTR subKey, RegKey& out) {
  // Only the current user's root is parsed from "SOFTWARE"; the local machine root has no RegKey
  // and fails below.
  if (root == HKEY_CURRENT_USER) return Parse(subKey ? subKey : L"", out);
  RegKey* parent = FromHandle(root);
  if (!parent) return false;
  out = *parent;
  if (subKey && *subKey) {
    std::string rest = platform::ToUtf8(subKey);
    out.subPath = out.subPath.empty() ? rest : out.subPath + "\\" + rest;
  }
  return true;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegKey key;
  if (!Resolve(root, subKey, key)) return ERROR_FILE_NOT_FOUND;
  std::lock_guard lock(g_regMutex);
  // Subkeys are flat members named by their whole path, so "Bar" is not found just because
  // "Bar\Baz" exists.
  if (!DocLocked(key.product).isMember(key.subPath)) return ERROR_FILE_NOT_FOUND;
  *result = reinterpret_cast<HKEY>(new RegKey(key));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                        DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegKey key;
  if (!Resolve(root, subKey, key)) return ERROR_ACCESS_DENIED;
  std::lock_guard lock(g_regMutex);
  Json::Value& doc = DocLocked(key.product);
  // A member that is not an object does not count as a key and is replaced by an empty one.
  const bool existed = doc.isMember(key.subPath) && doc[key.subPath].isObject();
  if (!existed) {
    doc[key.subPath] = Json::Value(Json::objectValue);
    // Saved at once, so a key without values also lasts. On failure the caller gets no handle.
    if (!SaveLocked(key.product)) return ERROR_ACCESS_DENIED;
  }
  if (disposition) *disposition = existed ? 2 : 1;  // REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY
  *result = reinterpret_cast<HKEY>(new RegKey(key));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  RegKey* k = FromHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  // Frees the RegKey that RegOpenKeyExW or RegCreateKeyExW allocated; the handle must not be used
  // afterwards.
  delete k;
  return ERROR_SUCCESS;
}

// Needs g_regMutex. Null data asks for type and size alone. A buffer that is too small gets
// nothing copied, and size then tells how many bytes are needed.
static LSTATUS QueryLocked(const RegKey& key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
  const Json::Value& doc = DocLocked(key.product);
  if (!doc.isMember(key.subPath) || !doc[key.subPath].isObject()) return ERROR_FILE_NOT_FOUND;
  const Json::Value& values = doc[key.subPath];
  const std::string n = platform::ToUtf8(name ? name : L"");
  if (!values.isMember(n)) return ERROR_FILE_NOT_FOUND;
  const Json::Value& v = values[n];
  // isUInt goes by the value, so a number read from the file qualifies when it is whole and fits
  // 32 unsigned bits.
  if (v.isUInt()) {
    if (type) *type = REG_DWORD;
    const DWORD d = v.asUInt();
    if (data) {
      if (!size || *size < sizeof(DWORD)) {
        if (size) *size = sizeof(DWORD);
        return ERROR_MORE_DATA;
      }
      std::memcpy(data, &d, sizeof d);
    }
    if (size) *size = sizeof(DWORD);
    return ERROR_SUCCESS;
  }
  if (v.isString()) {
    if (type) *type = REG_SZ;
    const std::wstring w = platform::FromUtf8(v.asString());
    // Counted in bytes with the terminator: "abc" takes 4 * sizeof(wchar_t), which is 16 with a
    // four-byte wchar_t.
    const DWORD bytes = static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t));
    if (data) {
      if (!size || *size < bytes) {
        if (size) *size = bytes;
        return ERROR_MORE_DATA;
      }
      std::memcpy(data, w.c_str(), bytes);
    }
    if (size) *size = bytes;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;  // a hand-edited value of another type reads as absent
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  RegKey* k = FromHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(g_regMutex);
  return QueryLocked(*k, name, type, data, size);
}

LSTATUS RegGetValueW(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD flags, DWORD* type, void* data, DWORD* size) {
  RegKey key;
  if (!Resolve(root, subKey, key)) return ERROR_FILE_NOT_FOUND;
  std::lock_guard lock(g_regMutex);
  DWORD t = REG_NONE;
  DWORD probe = 0;
  // A first pass without a buffer learns the type, so a value the flags do not admit leaves type,
  // data and size untouched. Both passes run under one lock and therefore see the same value.
  LSTATUS r = QueryLocked(key, name, &t, nullptr, &probe);
  if (r != ERROR_SUCCESS) return r;
  if ((t == REG_SZ && !(flags & RRF_RT_REG_SZ)) || (t == REG_DWORD && !(flags & RRF_RT_REG_DWORD)))
    return ERROR_FILE_NOT_FOUND;  // unsupported type for this query
  if (type) *type = t;
  return QueryLocked(key, name, nullptr, static_cast<BYTE*>(data), size);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  RegKey* k = FromHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  Json::Value v;
  if (type == REG_DWORD) {
    if (!data || size < sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    DWORD d;
    // Copied bytewise because data need not be aligned for a DWORD.
    std::memcpy(&d, data, sizeof d);
    v = Json::Value(static_cast<Json::UInt>(d));
  } else if (type == REG_SZ) {
    std::wstring w;
    if (data) {
      w.assign(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
      // The text ends at the first terminator, or at size when there is none. Null data stores an
      // empty string.
      const auto z = w.find(L'\0');
      if (z != std::wstring::npos) w.resize(z);
    }
    v = Json::Value(platform::ToUtf8(w));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard lock(g_regMutex);
  Json::Value& doc = DocLocked(k->product);
  // Indexing creates the subkey's object again if a reload has dropped it.
  doc[k->subPath][platform::ToUtf8(name ? name : L"")] = v;
  return SaveLocked(k->product) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
  RegKey* k = FromHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(g_regMutex);
  Json::Value& doc = DocLocked(k->product);
  // The object test comes first because isMember may not be called on a string or number.
  if (!doc[k->subPath].isObject() || !doc[k->subPath].isMember(platform::ToUtf8(name ? name : L"")))
    return ERROR_FILE_NOT_FOUND;
  doc[k->subPath].removeMember(platform::ToUtf8(name ? name : L""));
  return SaveLocked(k->product) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

namespace platform {
void ReloadRegistry() {
  std::lock_guard lock(g_regMutex);
  // Open handles stay usable, and the next access to a product reads its file again.
  g_cache.clear();
}
}  // namespace platform
