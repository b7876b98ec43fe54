// Skins: CControlFactory (class names to factories) and CDialogBuilder (a skin file or XML
// text to a control tree).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/dui/control.h"

namespace DuiLib {

using CreateClass = CControlUI* (*)();

class CControlFactory {
 public:
  static CControlFactory* GetInstance();
  // Creates a control by class name: the name as registered, or "C" + name + "UI" (both
  // without regard to case). Null when unknown.
  CControlUI* CreateControl(CDuiString strClassName);
  void RegistControl(CDuiString strClassName, CreateClass pFunc);

 private:
  CControlFactory();
  std::map<CDuiString, CreateClass> m_mapControl;  // keys in lower case
};

// Builds control trees from skins. The root element is "Window" (its attributes set up the
// manager: size, caption, sizebox, roundcorner, mininfo, maxinfo, opacity, defaultfontcolor,
// ...); its children "Font", "Default", "Style" and "Image" set up fonts, default attribute
// lists, named styles and pictures, and the first other element is the root control. Inside
// controls, "Include source='file' count='n'" builds another skin file into the parent.
// Element names are looked up built-in first, then in the control factory, then in the
// callback (which compares without regard to case as it likes); unknown elements are skipped
// with a trace line. One build (a Create and the includes it builds) nests at most 256 element
// levels and makes at most 20,000 controls (and builds at most as many includes that make
// none): past a limit the skin builds as far as it went, with a trace line.
class CDialogBuilder {
 public:
  // xml: XML text (starting with "<"), a name of res.xml's layout list, or a file path
  // (relative to the resource path). type: unused for files. Null on failure.
  CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // Builds the document loaded last again (parsed once: the file is not read again).
  CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                     CControlUI* pParent = nullptr);
  // The parse error of the last Create, empty when it parsed.
  CDuiString GetLastErrorMessage() const { return m_sError; }
  // Control names that occurred more than once in one skin file of the last Create (each
  // also traced as "duplicate control name '<name>' in <skin>").
  const std::vector<CDuiString>& GetDuplicateNames() const { return m_duplicates; }

  // A full path for a skin name (res.xml layout name, absolute or relative path).
  static CDuiString ResolveSkinPath(LPCTSTR xml);

 private:
  struct Context;
  struct Loaded;
  CControlUI* Build(Context& ctx, const void* root, CControlUI* pParent);
  static void Exhausted(Context& ctx, const wchar_t* what);

  CDuiString m_sXml;
  std::shared_ptr<Loaded> m_loaded;  // the parsed m_sXml
  CDuiString m_sError;
  std::vector<CDuiString> m_duplicates;
  IDialogBuilderCallback* m_pCallback = nullptr;
};

// Built-in control classes by element name ("Button", "VerticalLayout", ...); null when the
// name is not one of them.
CControlUI* CreateBuiltinControl(LPCTSTR pstrClass);

}  // namespace DuiLib
