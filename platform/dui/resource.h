// CResourceManager: the skin's resource list ("res.xml") and the language texts.
//
// res.xml (ours):
//   <Res>
//     <Image name="logo" path="common/logo.png"/>
//     <Xml name="XML_MAIN" path="main.xml"/>
//   </Res>
// Paths are relative to the resource path. A language file:
//   <Language>
//     <Text id="key with spaces, and punctuation!" value="Translation"/>
//   </Language>
// Keys are matched exactly.
#pragma once

#include <map>

#include "platform/dui/uibase.h"

namespace DuiLib {

class CResourceManager {
 public:
  static CResourceManager* GetInstance();

  // Loads the resource list (a file name relative to the resource path, or XML text).
  bool LoadResource(STRINGorID xml, LPCTSTR type = nullptr);
  void ResetResourceMap();
  // Full path of a picture or layout name of the list; null when not listed.
  LPCTSTR GetImagePath(LPCTSTR lpstrId) const;
  LPCTSTR GetXmlPath(LPCTSTR lpstrId) const;

  // The current language's name (informational).
  void SetLanguage(LPCTSTR pstrLanguage) { m_sLanguage = pstrLanguage ? pstrLanguage : L""; }
  LPCTSTR GetLanguage() const { return m_sLanguage; }
  // Loads a language file (relative to the resource path, else to the instance path, or
  // absolute), replacing the texts of the previous one. False when it cannot be read (the
  // previous texts are then dropped too: keys show as themselves).
  bool LoadLanguage(LPCTSTR pstrXml);
  // The text of a key: the language file's, else the query interface's; null when neither.
  LPCTSTR GetText(LPCTSTR lpstrId, LPCTSTR lpstrType = nullptr);
  bool HasText(LPCTSTR lpstrId) const;
  // Every window shows the texts of the current language again (controls resolve keys when
  // painted, so this marks all windows for layout and repaint).
  void ReloadText();
  void ResetTextMap();
  void SetTextQueryInterface(IQueryControlText* pInterface) { m_pQuerypInterface = pInterface; }
  IQueryControlText* GetTextQueryInterface() const { return m_pQuerypInterface; }
  // Frees every resource (start of a new run in tests, end of the program).
  void Release();

 private:
  CResourceManager() = default;
  std::map<CDuiString, CDuiString> m_images;
  std::map<CDuiString, CDuiString> m_xmls;
  std::map<CDuiString, CDuiString> m_texts;
  CDuiString m_sLanguage;
  IQueryControlText* m_pQuerypInterface = nullptr;
};

}  // namespace DuiLib
