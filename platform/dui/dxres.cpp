/*
 * Collects the fonts the program brings along, as file paths and as a table of font settings by
 * id, in one shared manager object. Font files come from scanning a folder; a font given as bytes
 * is first written to an anonymous memory file, whose /proc path then joins the same list.
 */
#include "platform/dui/dxres.h"

#include <filesystem>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/win/winshell.h"

namespace DuiLib {

IDirectXResouceManager* IDirectXResouceManager::GetInstance() {
  static IDirectXResouceManager manager;
  return &manager;
}

bool IDirectXResouceManager::LoadFontFile(LPCTSTR pstrFolder) {
  if (!pstrFolder || !*pstrFolder) return false;
  CDuiString folder(pstrFolder);
  folder.Replace(L"\\", L"/");
  // The folder is recorded before it is opened, so it stays in the folder list even when false is
  // returned.
  m_folders.push_back(folder);
  std::error_code ec;
  std::filesystem::directory_iterator it(platform::ToUtf8(folder.str()), ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::string ext = entry.path().extension().string();
    // Lowering the extension lets "A.TTF" match as well.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") {
      m_files.push_back(CDuiString(platform::FromUtf8(entry.path().string())));
    }
  }
  return true;
}

// Adding an id that is already in the table replaces its entry. The unnamed bool parameter has no
// effect on the stored font.
void IDirectXResouceManager::AddFont2Application(int id, LPCTSTR face, int size, int weight, int italic, bool,
                                                 int underline, float dpi) {
  AppFont f;
  f.face = face;
  f.size = size;
  f.weight = weight;
  f.italic = italic != 0;
  f.underline = underline != 0;
  f.dpi = dpi;
  m_fonts[id] = f;
}

void IDirectXResouceManager::Release() {
  m_folders.clear();
  m_files.clear();
  m_fonts.clear();
  m_defaultId = -1;
  m_dpi = 96;
}

}  // namespace DuiLib

namespace {
// What the returned HANDLE points to.
struct MemoryFont {
  int fd = -1;
};
}  // namespace

HANDLE AddFontMemResourceEx(void* data, DWORD size, void*, DWORD* count) {
  // Cleared first, so every failing return reports zero fonts.
  if (count) *count = 0;
  if (!data || size == 0) return nullptr;
  // An anonymous file holds the bytes; the renderer's font library reads it by its path.
  const int fd = ::memfd_create("pellix-font", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  const char* p = static_cast<const char*>(data);
  DWORD left = size;
  while (left > 0) {
    // A write may take only part of the bytes, so the loop advances by what was accepted.
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      return nullptr;
    }
    p += n;
    left -= static_cast<DWORD>(n);
  }
  auto* font = new MemoryFont{fd};
  // The path is published only after all bytes are written. It names the open descriptor, so it
  // works only while fd stays open in this process.
  DuiLib::IDirectXResouceManager::GetInstance()->AddFontFilePath(
      DuiLib::CDuiString(L"/proc/self/fd/" + std::to_wstring(fd)));
  if (count) *count = 1;
  return font;
}

// The face stays known to the renderer for the run (its font library cannot forget one); the
// handle is freed.
BOOL RemoveFontMemResourceEx(HANDLE handle) {
  if (!handle) return FALSE;
  // Frees only the small record; the descriptor stays open and the listed path still resolves.
  delete static_cast<MemoryFont*>(handle);
  return TRUE;
}
