#include "platform/dui/dxres.h"

#include <filesystem>
#include <system_error>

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
  m_folders.push_back(folder);
  std::error_code ec;
  std::filesystem::directory_iterator it(platform::ToUtf8(folder.str()), ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") {
      m_files.push_back(CDuiString(platform::FromUtf8(entry.path().string())));
    }
  }
  return true;
}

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
