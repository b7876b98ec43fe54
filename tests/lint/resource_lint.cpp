/*
 * Checks the data the program ships (skins, default settings, languages, udev rules, fonts, gun
 * files) and returns every fault as a line of text, so one run reports many. A skin is built by
 * the real UI layer, and its report then feeds later checks: the text keys go to UnresolvedKeys
 * with a language file, the controls to SkinNames and LintRoutedNames. The skin and language
 * checks share the layer's process-wide resource manager and resource path. LintSkinFolder
 * therefore resets the manager and sets the path before anything is loaded, and UnresolvedKeys
 * clears the texts it loaded.
 */
#include "tests/lint/resource_lint.h"

#include <json/reader.h>
#include <json/value.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <cstring>
#include <regex>
#include <set>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "platform/dui/dui.h"
#include "platform/dui/menu.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/support/dui_support.h"

namespace pellix::lint {

namespace fs = std::filesystem;
using namespace DuiLib;

namespace {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }
// A null pointer reads as the empty string.
std::wstring Wide(const char* utf8) { return platform::FromUtf8(utf8 ? utf8 : ""); }

// The cast to unsigned char is needed: UTF-8 bytes above 127 can be negative as char, and
// std::tolower is undefined for those.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The length is tested first, since the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether path lies inside folder (both made absolute and free of "." and "..").
bool IsInside(const fs::path& path, const fs::path& folder) {
  // Symbolic links are resolved too, as far as the path exists, so a link inside the folder that
  // leads out of it counts as outside.
  const fs::path p = fs::weakly_canonical(path);
  const fs::path f = fs::weakly_canonical(folder);
  auto [fend, pit] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  // Compared part by part, not as text: "/skin/a.png" uses up every part of "/skin" and is inside,
  // while "/skin2/a.png" differs at "skin". A folder written with a trailing slash may end in an
  // empty part, which the second test lets pass. The folder itself counts as inside.
  return fend == f.end() || (std::next(fend) == f.end() && fend->empty());
}

// The classes of the UI layer that a skin may name beyond the built-in ones: the menu's.
class LayerClasses : public IDialogBuilderCallback {
 public:
  // Class names are matched without regard to case. The new control belongs to the caller; null
  // means the class is not one of these two.
  CControlUI* CreateControl(LPCTSTR pstrClass) override {
    if (CDuiString(pstrClass).CompareNoCase(_T("Menu")) == 0) return new CMenuUI;
    if (CDuiString(pstrClass).CompareNoCase(_T("MenuElement")) == 0) return new CMenuElementUI;
    return nullptr;
  }
};

// Reads an attribute list ("name=\"value\" ...", as in a "Style" or "Default") with the layer's
// own parser, recording the attributes instead of applying them.
class AttributeProbe : public CControlUI {
 public:
  // ApplyAttributeList splits the list and lands here for each pair. Order and repeats are kept,
  // and nothing reaches the control itself.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override { pairs.emplace_back(pstrName, pstrValue); }
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

// The image string may carry drawing options beside the file name, so LintLayout runs it through
// TDrawInfo before it looks for the file.
struct Picture {
  std::wstring image;  // the image string as written
  std::string where;   // "<layout>: <element>"
};

// Every picture a layout names: attributes "...image" of any element, the same inside the
// attribute lists of "Style" and "Default", and the "Image" resources of the window.
void CollectPictures(const pugi::xml_node& node, const std::string& file, std::vector<Picture>* out) {
  // Called with the document first, so the root element is itself visited as a child.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string tag = Lower(child.name());
    std::string where = file + ": <" + child.name() + ">";
    if (child.attribute("name")) where += " '" + std::string(child.attribute("name").value()) + "'";
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    // An "Image" resource holds its picture in "name", which the suffix test below would miss. The
    // attribute list stays empty for it, so it is not added twice.
    if (tag == "image") {
      out->push_back({Wide(child.attribute("name").value()), where});
    } else if (tag == "style" || tag == "default") {
      AttributeProbe probe;
      // The attribute list sits inside one XML attribute; pugixml has already turned its escaped
      // quotes back into plain ones.
      probe.ApplyAttributeList(Wide(child.attribute("value").value()).c_str());
      attributes = probe.pairs;
    } else {
      for (pugi::xml_attribute a : child.attributes()) attributes.emplace_back(Wide(a.name()), Wide(a.value()));
    }
    for (const auto& [name, value] : attributes) {
      // Matches by the end of the name in any case: "BkImage" becomes "bkimage" and passes. An
      // empty value is skipped because it names no picture.
      if (EndsWith(Lower(Utf8(name)), "image") && !value.empty()) out->push_back({value, where});
    }
    CollectPictures(child, file, out);
  }
}

// The language keys a built tree shows, as the controls resolve them.
struct KeyWalk {
  // Borrowed from the report, and filled across all layouts of a skin: a key found again keeps the
  // first place that showed it.
  std::map<std::wstring, std::string>* keys;
  std::string file;
};

// Callback for FindControl; data must point to a KeyWalk. It returns null for every control,
// because a non-null result would end the search at that control.
CControlUI* CollectKeys(CControlUI* control, LPVOID data) {
  auto* walk = static_cast<KeyWalk*>(data);
  // A control without a name is shown by its class, as "<Label>", so a finding can still be
  // traced.
  const std::string control_name = control->GetName().IsEmpty() ? "<" + Utf8(control->GetClass()) + ">"
                                                                : Utf8(control->GetName().str());
  const std::string where = walk->file + ": " + control_name;
  auto add = [&](const CDuiString& key) {
    if (!key.IsEmpty()) walk->keys->emplace(key.str(), where);
  };
  // No language is loaded while the tree is walked, so the resolving getters give the key.
  if (control->IsResourceText()) {
    // The qualified calls run the getters of CControlUI itself, whatever a derived class
    // overrides.
    add(control->CControlUI::GetText());
    add(control->CControlUI::GetToolTip());
  }
  // An edit's tip is collected even when the control's own text is not marked as a resource.
  if (auto* edit = dynamic_cast<CEditUI*>(control)) add(edit->GetTipValue());
  return nullptr;
}

// The named controls of a built tree with the notifications each sends.
struct ControlWalk {
  // All pointers are borrowed for the length of one walk. The root is kept so that CollectControls
  // can tell it from the other controls by address.
  std::vector<BuiltControl>* controls;
  std::string file;
  CControlUI* root;
};

// Works from the control's class and settings; nothing is fired. One control may match several
// tests: an option is also a button to the layer, so it gets both "click" and "selectchanged".
std::set<std::wstring> NotificationsOf(CControlUI* control, bool root) {
  std::set<std::wstring> sent;
  if (control->GetInterface(_T("Button")) != nullptr) sent.insert(L"click");
  if (control->GetInterface(_T("Option")) != nullptr) sent.insert(L"selectchanged");
  if (control->GetInterface(_T("Combo")) != nullptr || control->GetInterface(_T("List")) != nullptr) {
    sent.insert(L"itemselect");
  }
  if (auto* slider = dynamic_cast<CSliderUI*>(control)) {
    sent.insert(L"valuechanged");
    // Reported while dragging only if the layout switched it on for this slider, so the same class
    // can give two different sets.
    if (slider->IsSendMove()) sent.insert(L"movevaluechanged");
  }
  if (dynamic_cast<CEditUI*>(control) != nullptr) sent.insert({L"killfocus", L"setfocus"});
  if (dynamic_cast<IListItemUI*>(control) != nullptr) sent.insert(L"itemactivate");
  if (dynamic_cast<CColorPaletteUI*>(control) != nullptr) sent.insert(L"colorchanged");
  if (std::wstring(control->GetClass()) == L"SelectPanel") sent.insert(L"click_select_end");
  if (dynamic_cast<CMenuElementUI*>(control) != nullptr) sent.insert(L"menu");
  // Credited to the root alone, on top of whatever its class sends.
  if (root) sent.insert(L"windowsize");
  return sent;
}

// Callback for FindControl with a ControlWalk as data. Unnamed controls are left out because the
// report is searched by name. Null is returned so that the walk goes on to the end.
CControlUI* CollectControls(CControlUI* control, LPVOID data) {
  auto* walk = static_cast<ControlWalk*>(data);
  if (!control->GetName().IsEmpty()) {
    walk->controls->push_back(
        {walk->file, control->GetName().str(), NotificationsOf(control, control == walk->root), control->IsOwnVisible()});
  }
  return nullptr;
}

// The resource path must already point at the folder, as LintSkinFolder arranges: the last check
// loads "res.xml" by its bare name. Findings do not stop the later checks, except when the file
// does not parse.
void LintResourceList(const fs::path& folder, Findings* findings) {
  const fs::path list = folder / "res.xml";
  const std::string name = list.string();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(list.c_str());
  if (!parsed) {
    findings->push_back(name + ": does not parse: " + parsed.description());
    return;
  }
  if (Lower(doc.document_element().name()) != "res") {
    findings->push_back(name + ": the root element is <" + doc.document_element().name() + ">, not <Res>");
  }
  std::set<std::string> seen;
  for (pugi::xml_node entry : doc.document_element().children()) {
    if (entry.type() != pugi::node_element) continue;
    const std::string tag = Lower(entry.name());
    const std::string id = entry.attribute("name").value();
    const std::string path = entry.attribute("path").value();
    if (tag != "xml" && tag != "image") {
      findings->push_back(name + ": <" + entry.name() + "> is neither <Xml> nor <Image>");
      continue;
    }
    if (id.empty() || path.empty()) {
      findings->push_back(name + ": <" + entry.name() + "> without a name or a path");
      continue;
    }
    // The tag is part of the key, so an <Xml> and an <Image> may share a name: "xml/main" and
    // "image/main" do not clash, but two "image/main" do.
    if (!seen.insert(tag + "/" + id).second) findings->push_back(name + ": '" + id + "' listed twice");
    const fs::path file = folder / path;
    // An absolute path replaces the folder when joined, and ".." climbs out of it; either may name
    // a real file, so existence alone is not enough.
    if (!fs::is_regular_file(file) || !IsInside(file, folder)) {
      findings->push_back(name + ": '" + id + "' names " + path + ", which is not a file of the skin folder");
    }
  }
  // The checks above read the XML directly; this asks whether the layer accepts the same list. It
  // also leaves the entries registered for the layouts built next.
  if (!CResourceManager::GetInstance()->LoadResource(L"res.xml")) findings->push_back(name + ": the layer cannot load it");
}

// One picture named by a layout or by the program: a readable picture inside the skin folder.
void CheckPicture(CPaintManagerUI& pm, const fs::path& folder, const std::string& where, const std::wstring& picture,
                  Findings* findings) {
  // The layer resolves the name as it would for the program, and the location it reports is what
  // gets compared with the folder. The image stays in the manager's hands and is just read here.
  const TImageInfo* image = pm.AddImage(picture.c_str());
  if (!image) {
    findings->push_back(where + ": picture '" + Utf8(picture) + "' is missing or not a picture");
  } else if (!IsInside(Utf8(image->sFile.str()), folder)) {
    findings->push_back(where + ": picture '" + Utf8(picture) + "' lies outside the skin folder");
  }
}

// Three passes over one layout: a bare build that yields names and text keys, a real window that
// brings out trouble in layout and painting, and a walk of the XML for pictures. A failed build
// does not stop the other two.
void LintLayout(const fs::path& folder, const fs::path& layout, SkinReport* report) {
  const std::string name = fs::relative(layout, folder).string();
  const std::wstring path = platform::FromUtf8(layout.string());
  LayerClasses classes;
  {
    // Each of the first two passes has its own capture in its own scope, so a trace line is
    // reported under the pass that caused it.
    platform::TraceCapture trace;
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // Declared after the manager and the builder, so the tree is destroyed before them while the
    // manager it was built with still exists.
    std::unique_ptr<CControlUI> root(builder.Create(STRINGorID(path), nullptr, &classes, &pm));
    if (!root) report->findings.push_back(name + ": not built: " + Utf8(builder.GetLastErrorMessage().str()));
    for (const CDuiString& duplicate : builder.GetDuplicateNames()) {
      report->findings.push_back(name + ": control name '" + Utf8(duplicate.str()) + "' used more than once");
    }
    // Any line traced during the build counts as a fault, whatever it says.
    for (const std::wstring& line : trace.Lines()) report->findings.push_back(name + ": build trace: " + Utf8(line));
    if (root) {
      KeyWalk walk{&report->textKeys, name};
      root->FindControl(&CollectKeys, &walk, UIFIND_ALL);
      // Layout names are stored with forward slashes on every platform, since LintRoutedNames
      // compares them as exact text with the layouts it is given.
      ControlWalk controls{&report->controls, fs::path(name).generic_string(), root.get()};
      root->FindControl(&CollectControls, &controls, UIFIND_ALL);
    }
  }
  {
    // The same skin in a headless window: built, laid out and painted as the program shows it.
    platform::TraceCapture trace;
    // The callback holds a reference to classes, which is declared outside this block and so
    // outlives the host.
    pellix::test::DuiHost host(path, [&classes](LPCTSTR cls) { return classes.CreateControl(cls); });
    if (!host.Open(0, 0)) report->findings.push_back(name + ": no window can be opened with it");
    // Closed before the trace is read, so that lines written during the teardown are reported too.
    host.Destroy();
    for (const std::wstring& line : trace.Lines()) report->findings.push_back(name + ": window trace: " + Utf8(line));
  }

  pugi::xml_document doc;
  if (!doc.load_file(layout.c_str())) return;  // reported by the build above
  std::vector<Picture> pictures;
  CollectPictures(doc, name, &pictures);
  CPaintManagerUI pm;  // without a window: sizes come from the file headers
  for (const Picture& picture : pictures) {
    TDrawInfo info;
    // Separates the file name from the drawing options: "file='bk.png' source='0,0,20,20'" leaves
    // "bk.png" to look up.
    info.Parse(picture.image.c_str());
    if (info.sImageName.IsEmpty()) {
      report->findings.push_back(picture.where + ": image '" + Utf8(picture.image) + "' names no picture");
      continue;
    }
    CheckPicture(pm, folder, picture.where, info.sImageName.str(), &report->findings);
  }
}

// One rule: a list of KEY or KEY{attr}, an operator, a double-quoted value, separated by commas.
// Returns false at the first place that does not read so (*rest: the text from there).
struct RulePair {
  // Letters and underscores; never empty in a pair that ParseRule returns.
  std::string key;   // without its {attr}
  // The braces are kept, so key and attr joined give back the written form, such as
  // "ATTRS{idVendor}".
  std::string attr;  // "{idVendor}", or empty
  std::string op;
  std::string value;
};

// SUBSYSTEM=="hidraw", TAG+="uaccess" gives two pairs: SUBSYSTEM, "==", hidraw and TAG, "+=",
// uaccess. Pairs read before a failure stay in *pairs, and the caller still checks them. *rest is
// written on failure alone.
bool ParseRule(const std::string& rule, std::vector<RulePair>* pairs, std::string* rest) {
  size_t i = 0;
  auto skip = [&] {
    while (i < rule.size() && (rule[i] == ' ' || rule[i] == '\t')) ++i;
  };
  // The position is capped at the length because substr throws beyond it. A rule that breaks off
  // at its end gives an empty rest.
  auto fail = [&] {
    *rest = rule.substr(std::min(i, rule.size()));
    return false;
  };
  // Each round reads one whole pair. A comma always leads to another round, so a trailing comma
  // fails at the missing key.
  while (true) {
    skip();
    RulePair pair;
    const size_t key = i;
    while (i < rule.size() && (std::isalpha(static_cast<unsigned char>(rule[i])) || rule[i] == '_')) ++i;
    if (i == key) return fail();
    pair.key = rule.substr(key, i - key);
    if (i < rule.size() && rule[i] == '{') {
      const size_t close = rule.find('}', i);
      if (close == std::string::npos) return fail();
      // For "{idVendor}" the length close + 1 - i takes in both braces.
      pair.attr = rule.substr(i, close + 1 - i);
      i = close + 1;
    }
    skip();
    // The plain "=" must come last: tried first it would match the start of "==", and the second
    // "=" would then fail as a missing quote.
    for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
      if (rule.compare(i, std::strlen(op), op) == 0) {
        pair.op = op;
        break;
      }
    }
    if (pair.op.empty()) return fail();
    i += pair.op.size();
    skip();
    if (i >= rule.size() || rule[i] != '"') return fail();
    // The value ends at the next double quote; a backslash before it has no special meaning here.
    // An empty value, "", is accepted.
    const size_t close = rule.find('"', i + 1);
    if (close == std::string::npos) return fail();
    pair.value = rule.substr(i + 1, close - i - 1);
    i = close + 1;
    pairs->push_back(pair);
    skip();
    if (i >= rule.size()) return true;
    if (rule[i] != ',') return fail();
    ++i;
  }
}

}  // namespace

// The order matters: both maps are emptied first, then the path is set, then the list is loaded,
// then the layouts are built. A language left loaded would make the getters in CollectKeys return
// translated texts instead of keys. The folder must exist, since the directory walk throws
// otherwise.
SkinReport LintSkinFolder(const fs::path& folder, const std::vector<std::wstring>& codePictures) {
  SkinReport report;
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->ResetResourceMap();
  resources->ResetTextMap();
  CPaintManagerUI::SetResourcePath(platform::FromUtf8(fs::absolute(folder).string()).c_str());
  LintResourceList(folder, &report.findings);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The list at the top of the folder is no layout. A "res.xml" deeper down is treated as one.
    if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".xml" &&
        entry.path() != folder / "res.xml") {
      report.layouts.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting keeps the findings, and the place recorded first for a
  // key, the same from run to run.
  std::sort(report.layouts.begin(), report.layouts.end());
  for (const fs::path& layout : report.layouts) LintLayout(folder, layout, &report);
  CPaintManagerUI pm;
  // These are taken as plain picture names, without the drawing options a layout may add.
  for (const std::wstring& picture : codePictures) CheckPicture(pm, folder, "(program)", picture, &report.findings);
  return report;
}

namespace {

// One light list of "default_light.json": an array per device index of entry objects.
void LintLightList(const Json::Value& root, const char* listKey, bool modes, const std::string& file,
                   DefaultDataReport* report) {
  // The root must be an object. Being const, it gives a null value for a missing key instead of
  // adding one, so an absent list is reported as not an array.
  const Json::Value& lists = root[listKey];
  const std::string where = file + ": " + listKey;
  if (!lists.isArray()) {
    report->findings.push_back(where + " is not an array");
    return;
  }
  for (Json::ArrayIndex d = 0; d < lists.size(); ++d) {
    const std::string device = where + "[" + std::to_string(d) + "]";
    if (!lists[d].isArray()) {
      report->findings.push_back(device + " is not an array");
      continue;
    }
    for (Json::ArrayIndex j = 0; j < lists[d].size(); ++j) {
      const Json::Value& entry = lists[d][j];
      const std::string at = device + "[" + std::to_string(j) + "]";
      // The object test must come first, because looking up a member by name in an array or a
      // number throws. An entry that fails is skipped, as the checks below read its members.
      if (!entry.isObject() || !entry["LightName"].isString() || entry["LightName"].asString().empty()) {
        report->findings.push_back(at + " has no \"LightName\" text");
        continue;
      }
      // Light names are language keys. A name used by several devices keeps the first place, such
      // as "default_light.json: DefaultLightName[0][2]".
      report->textKeys.emplace(Wide(entry["LightName"].asCString()), at);
      // Needed for the list of modes alone; the area list is checked for its names and nothing
      // else.
      if (modes && !entry["visible"].isBool()) report->findings.push_back(at + ": \"visible\" is not true or false");
      if (modes && !entry["value"].isInt()) report->findings.push_back(at + ": \"value\" is not an integer");
    }
  }
}

}  // namespace

// Every .json file directly in the folder must parse to an object; a few known by name get further
// checks. One bad file is reported and the rest are still read.
DefaultDataReport LintDefaultDataFolder(const fs::path& folder) {
  DefaultDataReport report;
  if (!fs::is_directory(folder)) {
    report.findings.push_back(folder.string() + ": no such folder");
    return report;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors)) {
      report.findings.push_back(name + ": does not parse: " + errors);
      continue;
    }
    // Everything below looks members up by name, which would throw on an array or a plain value.
    if (!root.isObject()) {
      report.findings.push_back(name + ": the root is not an object");
      continue;
    }
    if (name == "AudioFile.json") {
      // The music-light styles: "Device" is one object holding the seventeen keys.
      const Json::Value& info = root["Device"].isObject() ? root["Device"]["AudioLightInfo"] : Json::Value();
      // When "Device" is missing or not an object the value is null, so that case and a missing
      // "AudioLightInfo" end in the same finding.
      if (!info.isObject()) {
        report.findings.push_back(name + ": no \"Device\".\"AudioLightInfo\" object");
      } else {
        // Thirteen integers here and the four names below make up the seventeen keys.
        for (const char* key : {"nAudioStyle", "nStyleR0", "nStyleG0", "nStyleB0", "nStyleR1", "nStyleG1", "nStyleB1",
                                "nStyleR2", "nStyleG2", "nStyleB2", "nStyleR3", "nStyleG3", "nStyleB3"})
          if (!info[key].isInt()) report.findings.push_back(name + ": \"" + key + "\" is not an integer");
        for (const char* key : {"nStyleName1", "nStyleName2", "nStyleName3", "nStyleName4"})
          if (!info[key].isString()) report.findings.push_back(name + ": \"" + key + "\" is not a text");
      }
    } else if (root.isMember("Device")) {
      // In the other files "Device" is optional, but if present it must be an array with at least
      // one object. The branch asks isMember first because reading a missing key from a non-const
      // value would add it.
      const Json::Value& devices = root["Device"];
      if (!devices.isArray() || devices.empty()) {
        report.findings.push_back(name + ": \"Device\" is not an array of sections");
      } else {
        for (Json::ArrayIndex i = 0; i < devices.size(); ++i)
          if (!devices[i].isObject()) report.findings.push_back(name + ": \"Device\"[" + std::to_string(i) + "] is not an object");
      }
    }
    if (name == "default_light.json") {
      // The flag true demands "visible" and "value" in each entry.
      LintLightList(root, "DefaultLightName", true, name, &report);
      LintLightList(root, "AreaLightName", false, name, &report);
    }
    if (name == "ScreenFrame.json") {
      // The keyboard copies "midefault.bmp" to every frame of the default.
      const Json::Value& frames = root["Frame"];
      if (!frames.isArray()) report.findings.push_back(name + ": \"Frame\" is not an array");
      // The array test is repeated in the loop condition because an object also has a size, and
      // indexing it by number would throw.
      for (Json::ArrayIndex i = 0; frames.isArray() && i < frames.size(); ++i)
        if (!frames[i].isObject() || !frames[i]["SaveFameDir"].isString())
          report.findings.push_back(name + ": \"Frame\"[" + std::to_string(i) + "] has no \"SaveFameDir\" text");
      if (!fs::is_regular_file(folder / "midefault.bmp")) report.findings.push_back(name + ": no midefault.bmp beside it");
    }
  }
  return report;
}

// Keys come back in file order, repeats included. Unlike in the skins, the element names must
// match in case.
LanguageReport LintLanguageFile(const fs::path& file) {
  LanguageReport report;
  const std::string name = file.filename().string();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
  if (!parsed) {
    report.findings.push_back(name + ": does not parse: " + parsed.description());
    return report;
  }
  if (std::string(doc.document_element().name()) != "Language") {
    report.findings.push_back(name + ": the root element is <" + doc.document_element().name() + ">, not <Language>");
  }
  std::set<std::wstring> seen;
  for (pugi::xml_node entry : doc.document_element().children()) {
    if (entry.type() != pugi::node_element) continue;
    // The number is the element's offset in the text as pugixml counts it, not a line number.
    const std::string line = name + ":" + std::to_string(entry.offset_debug()) + ": ";
    if (std::string(entry.name()) != "Text") {
      report.findings.push_back(line + "<" + entry.name() + "> is not a <Text>");
      continue;
    }
    pugi::xml_attribute id = entry.attribute("id");
    // "id" wins when both attributes are there; "name" is the fallback.
    if (!id) id = entry.attribute("name");
    if (!id || !*id.value()) {
      report.findings.push_back(line + "a text without an id");
      continue;
    }
    const std::wstring key = Wide(id.value());
    // Recorded before the next two checks, so a key with no value or given twice still counts as
    // present.
    report.keys.push_back(key);
    // Just a missing attribute is reported; value="" passes as an intended empty text.
    if (!entry.attribute("value")) report.findings.push_back(line + "'" + id.value() + "' has no value");
    if (!seen.insert(key).second) report.findings.push_back(line + "'" + id.value() + "' is given twice");
  }
  return report;
}

// Each key carries the place that shows it, and that place opens the finding. If the file does not
// load there is a single finding, not one per key.
Findings UnresolvedKeys(const std::map<std::wstring, std::string>& keys, const fs::path& languageFile) {
  Findings findings;
  CResourceManager* resources = CResourceManager::GetInstance();
  const std::string name = languageFile.filename().string();
  if (!resources->LoadLanguage(platform::FromUtf8(fs::absolute(languageFile).string()).c_str())) {
    findings.push_back(name + ": the layer cannot load it");
    return findings;
  }
  for (const auto& [key, where] : keys) {
    if (!resources->HasText(key.c_str())) findings.push_back(where + ": key '" + Utf8(key) + "' is not in " + name);
  }
  // The manager is shared by the whole process; clearing it keeps this language from answering for
  // the next file or showing up in a later skin walk.
  resources->ResetTextMap();
  return findings;
}

// The vendor is compared as exact text with the rule's value, so it must be given in lower-case
// hex. Access is judged over the whole file: one granting rule is enough.
Findings LintUdevRules(const fs::path& file, const std::string& vendorHex) {
  Findings findings;
  const std::string name = file.filename().string();
  std::ifstream in(file);
  if (!in) return {name + ": cannot be read"};
  bool grantsVendor = false;
  bool usesUaccess = false;
  std::string rule;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\\') {  // continued on the next line
      // The part before the backslash is kept and the rule grows until a line without one. The
      // counter still advances, so a finding names the last line of a continued rule.
      rule += text.substr(0, text.size() - 1);
      continue;
    }
    rule += text;
    const std::string at = name + ":" + std::to_string(number) + ": ";
    // Blank lines and comments are dropped before parsing, as ParseRule would call them malformed.
    const size_t first = rule.find_first_not_of(" \t");
    if (first == std::string::npos || rule[first] == '#') {
      rule.clear();
      continue;
    }
    std::map<std::string, std::string> matches;  // KEY{attr}== values
    std::vector<std::pair<std::string, std::string>> assignments;
    std::vector<RulePair> pairs;
    std::string rest;
    if (!ParseRule(rule, &pairs, &rest)) findings.push_back(at + "malformed rule near \"" + rest + "\"");
    for (const RulePair& p : pairs) {
      if (p.op == "==") {
        // If a key is matched twice in one rule, the later value stands.
        matches[p.key + p.attr] = p.value;
      } else if (p.op != "!=") {
        // The operator becomes part of the name, so "TAG+=" can be told from "TAG=". A "!=" is a
        // condition too and goes in neither list.
        assignments.emplace_back(p.key + p.attr + p.op, p.value);
      }
      // Tested for every operator. "1A2B" differs from its lower-case form and is reported; "1234"
      // is unchanged and passes.
      if ((p.key == "ATTRS" || p.key == "ATTR") && (p.attr == "{idVendor}" || p.attr == "{idProduct}") &&
          p.value != Lower(p.value)) {
        findings.push_back(at + p.key + p.attr + " \"" + p.value +
                           "\" is upper case: sysfs gives lower-case hex, it never matches");
      }
    }
    // Three ways to open a node count: the "uaccess" tag, a mode or a group. The prefix test
    // accepts any assigning operator, such as "MODE=" and "MODE:=".
    const bool grants = std::any_of(assignments.begin(), assignments.end(), [](const auto& a) {
      return (a.first == "TAG+=" && a.second == "uaccess") || a.first.rfind("MODE", 0) == 0 ||
             a.first.rfind("GROUP", 0) == 0;
    });
    // Remembered for any rule, whatever its vendor, because the file's place in the order decides
    // for all its tags.
    usesUaccess = usesUaccess || std::any_of(assignments.begin(), assignments.end(), [](const auto& a) {
                    return a.first == "TAG+=" && a.second == "uaccess";
                  });
    // The three conditions must meet in one rule. Looking up an absent key adds an empty value,
    // which does no harm as the map lives for this rule alone.
    if (matches["SUBSYSTEM"] == "hidraw" && matches["ATTRS{idVendor}"] == vendorHex && grants) grantsVendor = true;
    rule.clear();
  }
  if (!grantsVendor) {
    findings.push_back(name + ": no rule gives access to the hidraw nodes of vendor " + vendorHex +
                       " (SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" + vendorHex + "\", TAG+=\"uaccess\")");
  }
  // The seat's "uaccess" tag becomes an access list in 73-seat-late.rules; a later file is too late.
  const bool numbered = name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                        std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-';
  if (!numbered) {
    // The two digits are what the next branch converts, so std::stoi runs on names that have them
    // and nowhere else.
    findings.push_back(name + ": the file name does not start with its two-digit order (\"NN-\")");
  } else if (usesUaccess && std::stoi(name.substr(0, 2)) >= 73) {
    // "70-x.rules" passes and "99-x.rules" is reported. 73 itself counts as too late, whatever
    // follows the dash. A file that relies on MODE or GROUP alone is not held to this limit.
    findings.push_back(name + ": sorts after 73-seat-late.rules, so its \"uaccess\" tag is never applied");
  }
  return findings;
}

// Looks at the folder's own files, not at subfolders. The extension must be one of three, and the
// first four bytes must agree with a font format.
Findings LintFontFolder(const fs::path& folder) {
  Findings findings;
  if (!fs::is_directory(folder)) return {folder.string() + ": missing"};
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const std::string ext = Lower(entry.path().extension().string());
    if (ext == ".txt" || ext == ".md") continue;  // notes on the folder
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") {
      findings.push_back(name + ": not a font file the program loads (.ttf, .otf, .ttc)");
      continue;
    }
    char magic[4] = {};
    std::ifstream in(entry.path(), std::ios::binary);
    in.read(magic, 4);
    // Built from the bytes really read, so a file shorter than four bytes gives a shorter text and
    // cannot match.
    const std::string head(magic, static_cast<size_t>(in.gcount()));
    // The length 4 is needed: the first signature starts with a zero byte, and without a length it
    // would become the empty string, which an empty file would match.
    if (head != std::string("\0\1\0\0", 4) && head != "OTTO" && head != "true" && head != "ttcf") {
      findings.push_back(name + ": has no TrueType or OpenType header");
    }
  }
  return findings;
}

// Each file holds 180 events, which is 30 bullets of six events. Every event is checked against
// the step at its place in the bullet.
Findings LintGunFiles(const fs::path& folder) {
  constexpr int kGuns = 4;
  constexpr Json::ArrayIndex kEvents = 180;
  // Per position in a bullet: type, "Action" fixed or taken from the move two places before,
  // "Button" fixed (-1: a distance), "Delay" fixed (-1: any).
  struct Step {
    int type;
    const char* action;  // null: as event 6b+2 (type 4) or 6b+3 (type 5)
    int button;
    int delay;
  };
  // A bullet is button 1 down and up, then a type 4 and a type 5 event with free distances, then
  // the same two types again with distance and delay 0.
  constexpr Step kSteps[6] = {{1, "down", 1, 10}, {1, "up", 1, 0}, {4, nullptr, -1, 5},
                              {5, nullptr, -1, -1},  {4, nullptr, 0, 0}, {5, nullptr, 0, 0}};
  Findings findings;
  for (int gun = 0; gun < kGuns; ++gun) {
    const std::string name = "ShootData_" + std::to_string(gun) + ".Shoot";
    const fs::path file = folder / name;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      findings.push_back(name + ": missing");
      continue;
    }
    // The raw bytes are kept beside the parsed document, because the next check compares the text
    // itself and not just its meaning.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Json::Value document = ReadJsonFile(platform::FromUtf8(file.string()));
    if (document.isNull()) {
      findings.push_back(name + ": not JSON");
      continue;
    }
    // Spacing and line ends count here, so a file with the right values but another layout is
    // reported. The events are still checked.
    if (bytes != JsonFileText(document)) findings.push_back(name + ": not in the form WriteJsonFile writes");
    const Json::Value& events = JsonMember(document, "Events");
    if (!document.isObject() || !events.isArray() || events.size() != kEvents) {
      findings.push_back(name + ": \"Events\" is not an array of 180 items");
      continue;
    }
    for (Json::ArrayIndex i = 0; i < kEvents; ++i) {
      const Json::Value& item = events[i];
      const Step& step = kSteps[i % 6];
      const std::string at = name + ": event " + std::to_string(i) + ": ";
      const Json::Value& action = JsonMember(item, "Action");
      const Json::Value& button = JsonMember(item, "Button");
      const Json::Value& delay = JsonMember(item, "Delay");
      const Json::Value& type = JsonMember(item, "Type");
      // Exactly four members: with these four present, a size of 4 rules out extras. An item that
      // fails is skipped, since the lines below convert its values.
      if (!item.isObject() || item.size() != 4 || !action.isString() || !button.isInt() || !delay.isInt() ||
          !type.isInt()) {
        findings.push_back(at + "not an item of \"Action\" (text) and \"Button\", \"Delay\", \"Type\" (integers)");
        continue;
      }
      // Event 10 is step 4: 10 - 4 + 2 = 8, so it must repeat the action of event 8. Event 11 is
      // step 5: 11 - 5 + 2 + 1 = 9. For steps 2 and 3 the sum gives the event itself. As 180 is a
      // multiple of 6, the index never leaves the array.
      const std::string expectedAction =
          step.action ? step.action : JsonText(JsonMember(events[i - i % 6 + 2 + (step.type == 5 ? 1 : 0)], "Action"));
      if (type.asInt() != step.type) findings.push_back(at + "type " + std::to_string(type.asInt()) + ", not " + std::to_string(step.type));
      // The test for "down" or "up" is what checks steps 2 and 3, which are otherwise compared
      // with themselves.
      if ((action.asString() != "down" && action.asString() != "up") || action.asString() != expectedAction)
        findings.push_back(at + "action \"" + action.asString() + "\"");
      // A fixed step must match exactly; a free one may be anything from 0 to 255.
      if (step.button >= 0 ? button.asInt() != step.button : (button.asInt() < 0 || button.asInt() > 255))
        findings.push_back(at + "button or distance " + std::to_string(button.asInt()));
      // Same scheme as above, with 0 to 65535 for a free delay.
      if (step.delay >= 0 ? delay.asInt() != step.delay : (delay.asInt() < 0 || delay.asInt() > 65535))
        findings.push_back(at + "delay " + std::to_string(delay.asInt()));
    }
  }
  return findings;
}

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) { return CDuiString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

// Whether name is prefix followed by a decimal number (without regard to case).
bool NumberedName(const std::wstring& name, const std::wstring& prefix) {
  // The name must be longer than the prefix, so at least one digit follows: with "btn_", "Btn_12"
  // passes, while "btn_" and "btn_1a" do not.
  if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A negative number means a name without one: "key" with 3 shows as "key3", with -1 as "key".
std::string Shown(const RoutedName& n, int number) {
  return Utf8(n.name) + (number >= 0 ? std::to_string(number) : std::string());
}

}  // namespace

// A text ending in "_" is taken as a prefix and needs a number: "tab_" finds "tab_3" but not a
// control called "tab_". Any other text matches as it stands or with a number, so "tab" finds
// "tab", "Tab3" and "tab_3".
bool SkinNames(const SkinReport& skin, const std::wstring& text) {
  const bool prefix = !text.empty() && text.back() == L'_';
  return std::any_of(skin.controls.begin(), skin.controls.end(), [&](const BuiltControl& c) {
    return prefix ? NumberedName(c.name, text)
                  : SameName(c.name, text) || NumberedName(c.name, text) || NumberedName(c.name, text + L"_");
  });
}

// Compares the names the program handles with the controls the layouts really hold. With a
// notification given, every control of that name must send it; without one, the control must not
// look like a working button.
Findings LintRoutedNames(const SkinReport& skin, const std::vector<RoutedName>& names) {
  Findings findings;
  for (const RoutedName& n : names) {
    std::vector<int> numbers;
    // A negative first stands for a single name without a number, carried on as -1. Otherwise both
    // ends belong to the range: 1 to 3 checks three names.
    if (n.first < 0) {
      numbers.push_back(-1);
    } else {
      for (int i = n.first; i <= n.last; ++i) numbers.push_back(i);
    }
    for (int number : numbers) {
      const std::wstring name = number >= 0 ? n.name + std::to_wstring(number) : n.name;
      // The pointers lead into the report's own list, which is const here and does not change
      // while they are held.
      std::vector<const BuiltControl*> held;
      for (const BuiltControl& c : skin.controls)
        if (SameName(c.name, name)) held.push_back(&c);
      const std::string what = "'" + Shown(n, number) + "'" +
                               (n.notification.empty() ? std::string() : " (" + Utf8(n.notification) + ")");
      if (held.empty()) {
        findings.push_back(what + ": no shipped layout holds it");
        continue;
      }
      // One holder somewhere is not enough when layouts are listed: each of them must hold the
      // name itself.
      for (const std::string& layout : n.layouts) {
        if (std::none_of(held.begin(), held.end(), [&](const BuiltControl* c) { return c->layout == layout; }))
          findings.push_back(what + ": not in " + layout);
      }
      if (n.notification.empty()) {
        for (const BuiltControl* c : held) {
          // A hidden control is let pass, since the user cannot click it.
          if (c->shown && c->notifications.count(L"click"))
            findings.push_back(c->layout + ": " + what + " shows as a button, but nothing serves its click");
        }
        continue;
      }
      // Several layouts may use one name for different elements, so each holder is tested and
      // reported under its own layout.
      for (const BuiltControl* c : held) {
        if (!c->notifications.count(n.notification))
          findings.push_back(c->layout + ": " + what + " is an element that does not send it");
      }
    }
  }
  return findings;
}

// Finds wide literals that look like control names and returns each once with the first place it
// occurs. The folders are searched in the order given and their files sorted, so that place is
// stable. The result is ordered by text.
std::vector<SourceLiteral> IdentifierLiterals(const fs::path& sourceRoot, const std::vector<std::string>& folders) {
  // Takes L"..." and _T("...") whose whole content is letters, digits, dots and at least one
  // underscore: "btn_ok" and the prefix "slider_" match, "ok" and "my btn_ok" do not. Static, so
  // the costly compile happens once.
  static const std::regex literal(R"re((?:\bL|_T\()"([A-Za-z0-9][A-Za-z0-9.]*(?:_[A-Za-z0-9.]*)+)")re");
  // A dot and two or more letters at the end mark a file name, so "bk_main.png" is left out.
  static const std::regex fileName(R"re(\.[A-Za-z]{2,}$)re");
  std::map<std::wstring, std::string> first;
  for (const std::string& folder : folders) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / folder)) {
      const fs::path relative = fs::relative(entry.path(), sourceRoot);
      // Judged on the path below the source root, so a folder called "tests" above the root does
      // not exclude everything.
      if (std::find(relative.begin(), relative.end(), fs::path("tests")) != relative.end()) continue;
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t code = line.find_first_not_of(" \t");
        // Lines that are comments from the start are skipped; a comment after code is still
        // searched.
        if (code != std::string::npos && line.compare(code, 2, "//") == 0) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
          const std::string text = (*m)[1].str();
          if (std::regex_search(text, fileName)) continue;
          first.emplace(Wide(text.c_str()), fs::relative(file, sourceRoot).generic_string() + ":" + std::to_string(number));
        }
      }
    }
  }
  std::vector<SourceLiteral> literals;
  for (const auto& [text, where] : first) literals.push_back({text, where});
  return literals;
}

// Any folder holding a "res.xml" counts as a skin, at whatever depth; the root's own would count
// too.
std::vector<fs::path> SkinFolders(const fs::path& root) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() == "res.xml") folders.push_back(entry.path().parent_path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Looks directly in the root, without subfolders. The "lan_" prefix must match in case, the
// extension need not.
std::vector<fs::path> LanguageFiles(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("lan_", 0) == 0 && Lower(entry.path().extension().string()) == ".xml") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> UdevRuleFiles(const fs::path& root) {
  std::vector<fs::path> files;
  // A missing "udev" folder gives an empty list, where iterating over it would throw.
  if (!fs::is_directory(root / "udev")) return files;
  for (const auto& entry : fs::directory_iterator(root / "udev")) {
    if (entry.is_regular_file() && entry.path().extension() == ".rules") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pellix::lint
