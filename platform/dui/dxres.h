// IDirectXResouceManager: the program-wide text resources of the program's DuiLib build: the
// font folder whose files become application fonts, and the application font table. The
// renderer reads both; the calls keep them.
#pragma once

#include <map>
#include <vector>

#include "platform/dui/duistring.h"

namespace DuiLib {

class IDirectXResouceManager {
 public:
  struct AppFont {
    CDuiString face;
    int size = 12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    float dpi = 96.0f;
  };

  static IDirectXResouceManager* GetInstance();
  // Every .ttf/.otf file of the folder becomes an application font (for the renderer).
  bool LoadFontFile(LPCTSTR pstrFolder);
  void AddFont2Application(int id, LPCTSTR face, int size, int weight, int italic, bool antialias,
                           int underline, float dpi);
  void SetAppDefaultFontID(int id) { m_defaultId = id; }
  int GetAppDefaultFontID() const { return m_defaultId; }
  void ResetAppFont(int dpi) { m_dpi = dpi; }
  int GetAppFontDpi() const { return m_dpi; }
  const std::vector<CDuiString>& GetFontFolders() const { return m_folders; }
  const std::vector<CDuiString>& GetFontFiles() const { return m_files; }
  const std::map<int, AppFont>& GetAppFonts() const { return m_fonts; }
  // A font given from memory (AddFontMemResourceEx) joins the application fonts.
  void AddFontFilePath(const CDuiString& path) { m_files.push_back(path); }
  void Release();

 private:
  std::vector<CDuiString> m_folders;
  std::vector<CDuiString> m_files;
  std::map<int, AppFont> m_fonts;
  int m_defaultId = -1;
  int m_dpi = 96;
};

}  // namespace DuiLib

// The program's private fonts from memory: the bytes become an application font of the
// renderer (kept for the rest of the run). Null when there are no bytes or they cannot be kept;
// *count receives the number of fonts added (1).
HANDLE AddFontMemResourceEx(void* data, DWORD size, void* reserved, DWORD* count);
BOOL RemoveFontMemResourceEx(HANDLE handle);
