/*
 * Turns XML skins into trees of controls. Create parses the text or file once, keeps the document
 * in m_loaded and passes its top node to Build. Build walks the child elements, makes a control
 * for each known class, sets its attributes, recurses into its children and then adds it to its
 * parent. An Include runs a nested CDialogBuilder that builds straight into the same parent.
 * Nested builds on one thread share two thread-local states, the chain of open skins and the
 * counters behind t_limits, and Create must set up both before it calls Build.
 */
#include "platform/dui/builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cwctype>
#include <set>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"
#include "platform/dui/manager.h"
#include "platform/dui/resource.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace DuiLib {

namespace {

// Brings names to one case, so that map keys and the lower-case literals compared here match
// however the skin spells them.
CDuiString Lower(LPCTSTR s) {
  CDuiString r(s);
  r.MakeLower();
  return r;
}

// A null pointer is read as empty text, so the conversion gets a real string.
CDuiString Wide(const char* utf8) { return CDuiString(platform::FromUtf8(utf8 ? utf8 : "")); }

// Gives each class a plain function that fits CreateClass, so the table below can hold addresses.
// The caller owns the new object.
template <typename T>
CControlUI* Make() {
  return new T;
}

struct Builtin {
  const wchar_t* name;
  CreateClass create;
};

// Element names of the built-in classes (and their "C...UI" class names in the factory).
const Builtin kBuiltins[] = {
    {L"Control", &Make<CControlUI>},
    {L"Container", &Make<CContainerUI>},
    {L"VerticalLayout", &Make<CVerticalLayoutUI>},
    {L"HorizontalLayout", &Make<CHorizontalLayoutUI>},
    {L"TabLayout", &Make<CTabLayoutUI>},
    {L"ChildLayout", &Make<CChildLayoutUI>},
    {L"Label", &Make<CLabelUI>},
    {L"Text", &Make<CTextUI>},
    {L"Button", &Make<CButtonUI>},
    {L"Option", &Make<COptionUI>},
    {L"CheckBox", &Make<CCheckBoxUI>},
    {L"Edit", &Make<CEditUI>},
    {L"RichEdit", &Make<CRichEditUI>},
    {L"Combo", &Make<CComboUI>},
    {L"List", &Make<CListUI>},
    {L"ListEx", &Make<CListExUI>},
    {L"ListHeader", &Make<CListHeaderUI>},
    {L"ListHeaderItem", &Make<CListHeaderItemUI>},
    {L"ListLabelElement", &Make<CListLabelElementUI>},
    {L"ListTextElement", &Make<CListTextElementUI>},
    {L"ListContainerElement", &Make<CListContainerElementUI>},
    {L"Slider", &Make<CSliderUI>},
    {L"Progress", &Make<CProgressUI>},
    {L"ColorPalette", &Make<CColorPaletteUI>},
    {L"ScrollBar", &Make<CScrollBarUI>},
};

void Trace(const std::wstring& text) { OutputDebugStringW((text + L"\n").c_str()); }

}  // namespace

// Scans the table itself and not the factory's map, so a class registered later through
// RegistControl is not found here.
CControlUI* CreateBuiltinControl(LPCTSTR pstrClass) {
  for (const Builtin& b : kBuiltins) {
    if (CDuiString(pstrClass).CompareNoCase(b.name) == 0) return b.create();
  }
  return nullptr;
}

// CControlFactory ------------------------------------------------------------------------

CControlFactory::CControlFactory() {
  // The key is built from the element name: "Label" becomes "CLabelUI" and is stored as
  // "clabelui".
  for (const Builtin& b : kBuiltins) m_mapControl[Lower((CDuiString(L"C") + b.name + L"UI"))] = b.create;
}

CControlFactory* CControlFactory::GetInstance() {
  static CControlFactory factory;
  return &factory;
}

CControlUI* CControlFactory::CreateControl(CDuiString strClassName) {
  // The name as given is tried first, then the decorated form: "Button" misses as "button" and is
  // found as "cbuttonui". A class registered as plain "Button" therefore wins over the built-in
  // one.
  auto it = m_mapControl.find(Lower(strClassName));
  if (it == m_mapControl.end()) it = m_mapControl.find(Lower(CDuiString(L"C") + strClassName + L"UI"));
  return it == m_mapControl.end() ? nullptr : it->second();
}

void CControlFactory::RegistControl(CDuiString strClassName, CreateClass pFunc) {
  // A null function is ignored. Registering a name again replaces the earlier entry, and
  // "CButtonUI" replaces the built-in button.
  if (pFunc) m_mapControl[Lower(strClassName)] = pFunc;
}

// CDialogBuilder -------------------------------------------------------------------------

struct CDialogBuilder::Context {
  CPaintManagerUI* pm = nullptr;
  IDialogBuilderCallback* callback = nullptr;
  CDuiString source;
  // Names seen by one Create. An included skin gets its own Context, so a name used once in each
  // of two skins is not a duplicate.
  std::set<CDuiString> names;
  // Points at the builder's m_duplicates, which also takes in what the included skins report.
  std::vector<CDuiString>* duplicates = nullptr;
  CControlUI* root = nullptr;
};

CDuiString CDialogBuilder::ResolveSkinPath(LPCTSTR xml) {
  // A name on the resource manager's list wins over a file path spelled the same way.
  if (LPCTSTR listed = CResourceManager::GetInstance()->GetXmlPath(xml)) return CDuiString(listed);
  return CPaintManagerUI::ResolvePath(xml);
}

// Tells skin text from a name or path by its first character after white space: "  <Window>" is
// XML, "main.xml" is not. Null and empty text give false.
static bool LooksLikeXml(LPCTSTR text) {
  while (text && *text && std::iswspace(static_cast<wint_t>(*text))) ++text;
  return text && *text == L'<';
}

namespace {
// The skin files being built on this thread, outermost first. An "Include" of a file already on
// the chain (a skin that comes back to itself) is refused, and so is one past the depth limit.
thread_local std::vector<CDuiString> t_includeChain;
// The outermost skin counts too, so at most 15 includes can be open below it.
constexpr size_t kMaxIncludeDepth = 16;

// Ties the chain to a scope: the entry goes away on whichever return Create takes. Scopes end in
// reverse order, so pop_back removes the entry this object pushed.
struct IncludeChainEntry {
  explicit IncludeChainEntry(const CDuiString& source) { t_includeChain.push_back(source); }
  ~IncludeChainEntry() { t_includeChain.pop_back(); }
  IncludeChainEntry(const IncludeChainEntry&) = delete;
  IncludeChainEntry& operator=(const IncludeChainEntry&) = delete;
};

// What one build (a Create with all the includes it builds) may make: nesting past kMaxNesting
// element levels (includes counted in) overflows the stack of the recursive build and of every
// walk of the tree; a few nested Includes with large counts multiply into millions of controls.
// Past either limit the skin builds as far as it went, with a trace line.
constexpr int kMaxNesting = 256;
constexpr std::size_t kMaxControls = 20000;

// depth falls again as levels are left, while the two counts only grow until the outermost Create
// ends.
struct BuildLimits {
  int depth = 0;
  std::size_t controls = 0;
  std::size_t emptyIncludes = 0;
  bool tooDeep = false;     // traced once per build
  bool exhausted = false;   // a count ran out: nothing more is built
};
// Points into the stack frame of the outermost Create, and is null while no build runs on this
// thread.
thread_local BuildLimits* t_limits = nullptr;

// The limits of the build on this thread: the outermost Create starts them, its includes share them.
class BuildLimitsScope {
 public:
  // Only the scope that finds no limits in place installs its own, and that same scope clears
  // them. A nested scope leaves its m_limits unused, so an include cannot start again from zero.
  BuildLimitsScope() : m_outer(t_limits == nullptr) {
    if (m_outer) t_limits = &m_limits;
  }
  ~BuildLimitsScope() {
    if (m_outer) t_limits = nullptr;
  }
  BuildLimitsScope(const BuildLimitsScope&) = delete;
  BuildLimitsScope& operator=(const BuildLimitsScope&) = delete;

 private:
  bool m_outer;
  BuildLimits m_limits;
};

// Counts one running Build call, and gives the level back on every way out of it.
class NestingLevel {
 public:
  explicit NestingLevel(BuildLimits& limits) : m_limits(limits) { ++m_limits.depth; }
  ~NestingLevel() { --m_limits.depth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  BuildLimits& m_limits;
};

bool IncludeAllowed(const CDuiString& source) {
  if (t_includeChain.size() >= kMaxIncludeDepth) return false;
  // Inline text has no path to look for on the chain, so the depth limit alone stops it from
  // nesting.
  if (LooksLikeXml(source)) return true;
  // Create puts the resolved path on the chain, so the name must be resolved the same way before
  // the two are compared.
  CDuiString path = CDialogBuilder::ResolveSkinPath(source);
  return std::find(t_includeChain.begin(), t_includeChain.end(), path) == t_includeChain.end();
}
}  // namespace

static void ApplyWindowAttributes(CPaintManagerUI* pm, const pugi::xml_node& node) {
  for (pugi::xml_attribute a : node.attributes()) {
    CDuiString name = Lower(Wide(a.name()));
    CDuiString value = Wide(a.value());
    if (name == L"size") {
      SIZE s = ParseSize(value);
      pm->SetInitSize(s.cx, s.cy);
    } else if (name == L"sizebox") {
      RECT r = ParseRect(value);
      pm->SetSizeBox(r);
    } else if (name == L"caption") {
      RECT r = ParseRect(value);
      pm->SetCaptionRect(r);
    } else if (name == L"roundcorner") {
      SIZE s = ParseSize(value);
      pm->SetRoundCorner(s.cx, s.cy);
    } else if (name == L"mininfo") {
      SIZE s = ParseSize(value);
      pm->SetMinInfo(s.cx, s.cy);
    } else if (name == L"maxinfo") {
      SIZE s = ParseSize(value);
      pm->SetMaxInfo(s.cx, s.cy);
    } else if (name == L"opacity" || name == L"alpha") {
      // The cast keeps the low eight bits, so the value belongs in 0 to 255; 256 would become 0.
      pm->SetLayeredOpacity(static_cast<BYTE>(ParseInt(value)));
    } else if (name == L"layered" || name == L"bktrans") {
      pm->SetLayered(ParseBool(value));
    } else if (name == L"defaultfontcolor") {
      pm->SetDefaultFontColor(ParseColor(value));
    } else if (name == L"disabledfontcolor") {
      pm->SetDefaultDisabledColor(ParseColor(value));
    } else if (name == L"linkfontcolor") {
      pm->SetDefaultLinkFontColor(ParseColor(value));
    } else if (name == L"selectedcolor") {
      pm->SetDefaultSelectedBkColor(ParseColor(value));
    } else {
      // Names not handled above are kept for the window's own use, with the name already in lower
      // case.
      pm->AddWindowCustomAttribute(name, value);
    }
  }
}

// Handles the resource elements of a "Window"; true when node was one.
static bool ApplyWindowResource(CPaintManagerUI* pm, const pugi::xml_node& node) {
  CDuiString tag = Lower(Wide(node.name()));
  if (tag == L"font") {
    // Without a manager the element is still claimed, or Build would go on to look for a control
    // class of that name. The other resource tags do the same.
    if (!pm) return true;
    CDuiString face = Wide(node.attribute("name").value());
    int size = node.attribute("size") ? ParseInt(Wide(node.attribute("size").value())) : 12;
    bool bold = ParseBool(Wide(node.attribute("bold").value()));
    bool underline = ParseBool(Wide(node.attribute("underline").value()));
    bool italic = ParseBool(Wide(node.attribute("italic").value()));
    bool shared = ParseBool(Wide(node.attribute("shared").value()));
    // The id and the default flag are independent: one element can register a numbered font, set
    // the default font, or do both.
    if (node.attribute("id")) {
      pm->AddFont(ParseInt(Wide(node.attribute("id").value())), face, size, bold, underline, italic, shared);
    }
    if (ParseBool(Wide(node.attribute("default").value()))) {
      pm->SetDefaultFont(face, size, bold, underline, italic, shared);
    }
    return true;
  }
  if (tag == L"default") {
    if (pm) {
      pm->AddDefaultAttributeList(Wide(node.attribute("name").value()), Wide(node.attribute("value").value()),
                                  ParseBool(Wide(node.attribute("shared").value())));
    }
    return true;
  }
  if (tag == L"style") {
    if (pm) {
      pm->AddStyle(Wide(node.attribute("name").value()), Wide(node.attribute("value").value()),
                   ParseBool(Wide(node.attribute("shared").value())));
    }
    return true;
  }
  if (tag == L"image") {
    if (pm) {
      pm->AddImage(Wide(node.attribute("name").value()), Wide(node.attribute("restype").value()),
                   ParseColor(Wide(node.attribute("mask").value())), false,
                   ParseBool(Wide(node.attribute("shared").value())));
    }
    return true;
  }
  return false;
}

// Builds the element children of rootNode and returns the first control made, or null. The node
// travels as a void pointer so that the header needs no pugixml types.
CControlUI* CDialogBuilder::Build(Context& ctx, const void* rootNode, CControlUI* pParent) {
  const pugi::xml_node& parentNode = *static_cast<const pugi::xml_node*>(rootNode);
  // Build relies on the scope object in Create: without it this pointer would be null.
  BuildLimits& limits = *t_limits;
  // depth is the number of Build calls already open, so the call that finds 256 is turned away.
  // Its caller keeps the control it was filling, without those children.
  if (limits.depth >= kMaxNesting) {
    if (!limits.tooDeep) {
      Trace(L"skin " + ctx.source.str() + L": nested deeper than " + std::to_wstring(kMaxNesting) +
            L" levels; what lies deeper is not built");
    }
    limits.tooDeep = true;
    return nullptr;
  }
  NestingLevel level(limits);
  CControlUI* first = nullptr;
  // The flag is tested at each step, so once a count runs out every open level stops and what is
  // already built stays.
  for (pugi::xml_node node = parentNode.first_child(); node && !limits.exhausted; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    CDuiString cls = Wide(node.name());
    CDuiString lcls = Lower(cls);
    if (lcls == L"include") {
      CDuiString source = Wide(node.attribute("source").value());
      // A missing count means one copy; zero or a negative number builds nothing.
      int count = node.attribute("count") ? ParseInt(Wide(node.attribute("count").value())) : 1;
      if (!IncludeAllowed(source)) {
        Trace(L"skin " + ctx.source.str() + L": include '" + source.str() + L"' refused: it includes itself");
        continue;
      }
      CDialogBuilder sub;  // parses the included skin once for all its copies
      for (int i = 0; i < count && !limits.exhausted; ++i) {
        const std::size_t before = limits.controls;
        // With a parent, the nested build has already added its controls there, so c must not be
        // added again; it only feeds the return value and the failure trace. The first copy loads
        // the skin, and later ones use the overload that keeps the parsed document.
        CControlUI* c = i == 0 ? sub.Create(STRINGorID(source), nullptr, ctx.callback, ctx.pm, pParent)
                               : sub.Create(ctx.callback, ctx.pm, pParent);
        // Each copy reports its duplicates afresh, so three copies of a skin with one repeated
        // name add three entries.
        for (const CDuiString& d : sub.GetDuplicateNames()) ctx.duplicates->push_back(d);
        if (c && !first) first = c;
        if (!c) Trace(L"skin " + ctx.source.str() + L": include '" + source.str() + L"' failed");
        // Includes that make no control are work all the same: they are counted apart.
        if (limits.controls == before && ++limits.emptyIncludes > kMaxControls) {
          Exhausted(ctx, L"includes that build nothing");
          break;
        }
      }
      continue;
    }
    // Resource tags are recognised only while there is no parent. Inside a control, or in a skin
    // included into one, a "Font" element is looked up as a control class.
    if (!pParent && ApplyWindowResource(ctx.pm, node)) continue;
    // Tested before the control is made, so the count stops at exactly 20,000.
    if (limits.controls >= kMaxControls) {
      Exhausted(ctx, L"controls");
      break;
    }
    CControlUI* ctrl = CControlFactory::GetInstance()->CreateControl(cls);
    // The callback is asked only about classes the factory does not know, so it cannot replace one
    // of those.
    if (!ctrl && ctx.callback) ctrl = ctx.callback->CreateControl(cls);
    if (!ctrl) {
      Trace(L"skin " + ctx.source.str() + L": unknown control class '" + cls.str() + L"'");
      // Skipping the element skips everything inside it too.
      continue;
    }
    ++limits.controls;
    if (ctx.pm) {
      ctrl->SetManager(ctx.pm, nullptr, false);
      // Defaults for the class go in before the element's own attributes, so a value written in
      // the skin is applied last.
      if (LPCTSTR defaults = ctx.pm->GetDefaultAttributeList(cls)) ctrl->ApplyAttributeList(defaults);
    }
    for (pugi::xml_attribute a : node.attributes()) {
      CDuiString name = Wide(a.name());
      CDuiString value = Wide(a.value());
      if (name.CompareNoCase(L"name") == 0 && !value.IsEmpty()) {
        // The name is set on the control even when it is a repeat. A name used three times is
        // listed twice.
        if (!ctx.names.insert(value).second) {
          ctx.duplicates->push_back(value);
          Trace(L"duplicate control name '" + value.str() + L"' in " + ctx.source.str());
        }
      }
      ctrl->SetAttribute(name, value);
    }
    // Children are built before the control joins its parent, so Add receives a finished subtree.
    if (node.first_child()) Build(ctx, &node, ctrl);
    if (pParent) {
      auto* container = static_cast<IContainerUI*>(pParent->GetInterface(_T("IContainer")));
      if (!container || !container->Add(ctrl)) {
        Trace(L"skin " + ctx.source.str() + L": '" + cls.str() + L"' cannot be added to its parent");
        // Nobody took the control, so it is still owned here and must be freed. It stays in the
        // control count.
        delete ctrl;
        continue;
      }
    }
    // Set only after a successful Add, so the returned pointer is never the one deleted above.
    if (!first) first = ctrl;
    // Ending the walk here also means that resource elements count only when they stand before the
    // root control.
    if (!pParent) break;  // one root control
  }
  return first;
}

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  m_sXml = xml.text();
  // Dropping the old document makes the other overload parse the new source.
  m_loaded.reset();
  // Set even when null, so a callback from an earlier call is forgotten; the other overload keeps
  // the old one when given null.
  m_pCallback = pCallback;
  return Create(pCallback, pManager, pParent);
}

// Holds the document for as long as it may be built again: pugixml nodes are handles into it and
// need it alive.
struct CDialogBuilder::Loaded {
  pugi::xml_document doc;
  CDuiString source;
};

void CDialogBuilder::Exhausted(Context& ctx, const wchar_t* what) {
  // Several open levels may get here, but only the first writes the trace line.
  if (!t_limits->exhausted) {
    Trace(L"skin " + ctx.source.str() + L": more than " + std::to_wstring(kMaxControls) + L" " + what +
          L" in one build; the rest is not built");
  }
  t_limits->exhausted = true;
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  // Declared first, so it outlives the chain entry and every Build call below.
  BuildLimitsScope limits;
  m_sError.Empty();
  m_duplicates.clear();
  if (pCallback) m_pCallback = pCallback;
  if (!m_loaded) {
    // Parsed once; building again (an Include's further copies) uses the same document.
    auto loaded = std::make_shared<Loaded>();
    pugi::xml_parse_result res;
    if (LooksLikeXml(m_sXml)) {
      loaded->source = L"(inline skin)";
      std::string text = platform::ToUtf8(m_sXml.str());
      // load_buffer makes its own copy of the data, so the local string may go away afterwards.
      res = loaded->doc.load_buffer(text.data(), text.size());
    } else {
      if (m_sXml.IsEmpty()) {
        m_sError = L"no skin given";
        return nullptr;
      }
      loaded->source = ResolveSkinPath(m_sXml);
      res = loaded->doc.load_file(platform::ToUtf8(loaded->source.str()).c_str());
    }
    // Covers both a file that cannot be read and malformed XML.
    if (!res) {
      m_sError = CDuiString(loaded->source.str() + L": " + platform::FromUtf8(res.description()));
      Trace(L"skin " + m_sError.str());
      return nullptr;
    }
    // Stored only after a good parse, so a failed load is tried again on the next call.
    m_loaded = std::move(loaded);
  }
  const pugi::xml_document& doc = m_loaded->doc;
  const CDuiString& source = m_loaded->source;
  pugi::xml_node top = doc.document_element();
  Context ctx;
  ctx.pm = pManager;
  ctx.callback = m_pCallback;
  ctx.source = source;
  ctx.duplicates = &m_duplicates;
  CControlUI* root = nullptr;
  // Must be on the chain before Build runs, so that an Include of this same file is recognised.
  IncludeChainEntry onChain(source);
  if (Lower(Wide(top.name())) == L"window") {
    // A "Window" skin included into a control leaves the manager's size, caption and other
    // settings alone.
    if (pManager && !pParent) ApplyWindowAttributes(pManager, top);
    root = Build(ctx, &top, pParent);
  } else {
    // A layout whose document element is the control itself.
    pugi::xml_node docNode = doc;
    // Build handles the children of the node it is given, so passing the document node makes the
    // top element itself the control.
    root = Build(ctx, &docNode, pParent);
  }
  // A document can parse well and still give nothing, for example when its classes are all
  // unknown.
  if (!root) m_sError = CDuiString(source.str() + L": no control");
  return root;
}

}  // namespace DuiLib
