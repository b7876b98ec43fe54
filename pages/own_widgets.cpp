/*
 * Feeds a table of widget names and creator functions to DuiLib's control factory in one loop. It
 * has to run before a skin using these widgets is built, since the factory finds a creator by its
 * registered name. A further widget needs its header and one table row.
 */
#include "pages/own_widgets.h"

#include "pages/audio_record_ui.h"
#include "pages/chart_view_ui.h"
#include "pages/circle_progress_ui.h"
#include "pages/group_widgets.h"
#include "pages/hand_img_button_ui.h"
#include "pages/redio_macro_button_ui.h"
#include "pages/update_info_list_item_ui.h"
#include "pages/voice6533_control_ui.h"
#include "pages/wnd_ui.h"
#include "platform/dui/builder.h"

void RegisterOwnWidgets() {
  struct Entry {
    const wchar_t* name;
    DuiLib::CreateClass create;
  };
  // Rows hold function addresses, so registering creates no widget; the creators run when the
  // factory is asked for one.
  static const Entry kFactories[] = {
      {L"CCircleProgressUI", &CreateCircleProgressUI},
      {L"CHandImgButtonUI", &CreateHandImgButtonUI},
      {L"CHandImgSelectButtonUI", &CreateHandImgSelectButtonUI},
      {L"CRedioMacroButtonUI", &CreateRedioMacroButtonUI},
      {L"CWndUI", &CreateWndUI},
      {L"CAudioRecordUI", &CreateAudioRecordUI},
      {L"CChartViewUI", &CreateChartViewUI},
      {L"CCheckBoxGroupParentUI", &CreateCheckBoxGroupParentUI},
      {L"COptionGroupThisUI", &CreateOptionGroupThisUI},
      {L"CVoice6533ControlUI", &CreateVoice6533ControlUI},
      {L"CUpdateInfoListItemUI", &CreateUpdateInfoListItemUI},
  };
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  for (const Entry& entry : kFactories) factory->RegistControl(entry.name, entry.create);
}
