// The macro page's work while the hooked input waits for it: one recorded key event appended to
// an empty action list and to one of 249 rows (each within 1 ms, the second at most three times
// the first), and loading a macro file of 250 events (within 20 ms). Headless window.
#include <benchmark/benchmark.h>

#include <string>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/macro_control_ui.h"
#include "platform/dui/builder.h"
#include "tests/support/dui_support.h"

namespace {

using pellix::test::DuiHost;

const wchar_t kSkin[] = LR"(<Window size="900,700"><VerticalLayout><MacroControl name="page">
    <ListEx name="macro_name_list" width="200"/><List name="macro_action_list"/>
    <CheckBox name="macro_follow_mouse" width="20"/><Button name="macro_btn_stopredio" width="20"/>
  </MacroControl></VerticalLayout></Window>)";

// A page with a macro whose file holds `events` key events, shown.
struct Page {
  pellix::test::DuiEnvironment env;
  pellix::test::TempFolder folder;
  DuiHost host{kSkin};
  CMacroControlUI* page = nullptr;
  std::wstring file;

  explicit Page(int events) {
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
    Json::Value macro(Json::objectValue);
    for (int i = 0; i < events; ++i) {
      Json::Value item;
      WriteMacroEvent(MacroEvent{static_cast<WORD>(20 + i), static_cast<BYTE>(i % 2 ? 0x0A : 0x8A), 4}, item);
      macro["Events"].append(item);
    }
    file = folder.Write(L"user/g0.mac", JsonFileText(macro));
    folder.Write(L"user/macro.config", R"({"MacroInfo": [{"MacroName": "m", "Guid": "g0"}]})");
    host.Open(900, 700);
    page = host.FindAs<CMacroControlUI>(L"page");
    page->SetMacroFolder((folder.Path() + L"user/").c_str());
    page->LoadMacroConfig();
    page->ShowSelectedMacro();
    page->StartRecord(3);
  }
};

void RecordOneKey(benchmark::State& state, int rows) {
  Page p(rows);
  DuiLib::CListUI* list = p.host.FindAs<DuiLib::CListUI>(L"macro_action_list");
  KBDLLHOOKSTRUCT key;
  key.scanCode = 0x1E;  // A
  for (auto _ : state) {
    p.page->AppendKeyEvent(WM_KEYDOWN, &key);
    state.PauseTiming();
    if (list->GetCount() != rows + 1) state.SkipWithError("the event was not recorded");
    list->RemoveAt(rows);
    ResetMacroRecordRepeatStates();
    state.ResumeTiming();
  }
}

void BM_RecordKeyIntoEmptyList(benchmark::State& state) { RecordOneKey(state, 0); }
BENCHMARK(BM_RecordKeyIntoEmptyList)->Unit(benchmark::kMicrosecond);

void BM_RecordKeyInto249Rows(benchmark::State& state) { RecordOneKey(state, 249); }
BENCHMARK(BM_RecordKeyInto249Rows)->Unit(benchmark::kMicrosecond);

void BM_LoadMacroFileOf250Events(benchmark::State& state) {
  Page p(250);
  for (auto _ : state) p.page->LoadMacroFile(p.file.c_str());
}
BENCHMARK(BM_LoadMacroFileOf250Events)->Unit(benchmark::kMillisecond);

}  // namespace
