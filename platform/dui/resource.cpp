/*
 * Keeps three maps filled from XML: pictures and layouts from the resource list, and texts from a
 * language file. Both loaders go through Load, which takes XML text or a file name, and they walk
 * only the direct children of the document's root element. Resource lists add up until they are
 * reset, while each language load starts from an empty map. Lookups return pointers taken from the
 * map's strings, so callers should not keep them across a reload or reset.
 */
#include "platform/dui/resource.h"

#include <pugixml.hpp>

#include <cwctype>

#include "platform/dui/manager.h"
#include "platform/win/winshell.h"

namespace DuiLib {

namespace {

CDuiString WideName(const char* utf8) { return CDuiString(platform::FromUtf8(utf8 ? utf8 : "")); }

// Null, empty or blank text is not XML: "  <Res>" gives true, "res.xml" gives false.
bool TextLooksLikeXml(LPCTSTR text) {
  while (text && *text && std::iswspace(static_cast<wint_t>(*text))) ++text;
  return text && *text == L'<';
}

bool Load(pugi::xml_document& doc, LPCTSTR xml, bool tryInstance) {
  if (TextLooksLikeXml(xml)) {
    std::string text = platform::ToUtf8(xml);
    return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
  }
  CDuiString path = CPaintManagerUI::ResolvePath(xml);
  if (doc.load_file(platform::ToUtf8(path.str()).c_str())) return true;
  if (!tryInstance) return false;
  // Second try for a file not found under the resource path; only language files ask for it.
  CDuiString alt = CPaintManagerUI::GetInstancePath() + CDuiString(xml);
  alt.Replace(L"\\", L"/");
  return static_cast<bool>(doc.load_file(platform::ToUtf8(alt.str()).c_str()));
}

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
  static CResourceManager manager;
  return &manager;
}

bool CResourceManager::LoadResource(STRINGorID xml, LPCTSTR) {
  pugi::xml_document doc;
  if (!Load(doc, xml.text(), false)) return false;
  for (pugi::xml_node node : doc.document_element().children()) {
    if (node.type() != pugi::node_element) continue;
    CDuiString tag(WideName(node.name()));
    tag.MakeLower();
    CDuiString name = WideName(node.attribute("name").value());
    CDuiString path = WideName(node.attribute("path").value());
    // pugixml gives an empty value for a missing attribute, so this also skips entries lacking
    // name or path.
    if (name.IsEmpty() || path.IsEmpty()) continue;
    if (tag == L"image") {
      // Resolved while loading, so lookups return the stored path as it is; a repeated name
      // replaces the earlier entry.
      m_images[name] = CPaintManagerUI::ResolvePath(path);
    } else if (tag == L"xml") {
      m_xmls[name] = CPaintManagerUI::ResolvePath(path);
    }
  }
  return true;
}

void CResourceManager::ResetResourceMap() {
  m_images.clear();
  m_xmls.clear();
}

LPCTSTR CResourceManager::GetImagePath(LPCTSTR lpstrId) const {
  auto it = m_images.find(CDuiString(lpstrId));
  return it == m_images.end() ? nullptr : it->second.GetData();
}

LPCTSTR CResourceManager::GetXmlPath(LPCTSTR lpstrId) const {
  auto it = m_xmls.find(CDuiString(lpstrId));
  return it == m_xmls.end() ? nullptr : it->second.GetData();
}

bool CResourceManager::LoadLanguage(LPCTSTR pstrXml) {
  // Cleared before the name is checked, so an empty name simply unloads the language.
  m_texts.clear();
  if (!pstrXml || !*pstrXml) return false;
  pugi::xml_document doc;
  if (!Load(doc, pstrXml, true)) return false;
  for (pugi::xml_node node : doc.document_element().children()) {
    if (node.type() != pugi::node_element) continue;
    pugi::xml_attribute id = node.attribute("id");
    if (!id) id = node.attribute("name");
    if (!id) continue;
    // A missing value is stored as an empty text, which GetText still returns as found, without
    // asking the query interface.
    m_texts[WideName(id.value())] = WideName(node.attribute("value").value());
  }
  return true;
}

LPCTSTR CResourceManager::GetText(LPCTSTR lpstrId, LPCTSTR lpstrType) {
  if (!lpstrId || !*lpstrId) return nullptr;
  auto it = m_texts.find(CDuiString(lpstrId));
  if (it != m_texts.end()) return it->second.GetData();
  if (m_pQuerypInterface) return m_pQuerypInterface->QueryControlText(lpstrId, lpstrType);
  return nullptr;
}

bool CResourceManager::HasText(LPCTSTR lpstrId) const { return lpstrId && m_texts.count(CDuiString(lpstrId)) > 0; }

void CResourceManager::ReloadText() {
  for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers()) {
    if (pm->GetRoot()) pm->GetRoot()->NeedUpdate();
    pm->NeedUpdate();
  }
}

void CResourceManager::ResetTextMap() { m_texts.clear(); }

void CResourceManager::Release() {
  ResetResourceMap();
  ResetTextMap();
  m_sLanguage.Empty();
  // The interface is only forgotten, not deleted; it belongs to whoever set it.
  m_pQuerypInterface = nullptr;
}

}  // namespace DuiLib
