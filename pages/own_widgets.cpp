#include "pages/own_widgets.h"

#include "pages/group_widgets.h"
#include "platform/dui/builder.h"

void RegisterOwnWidgets() {
  struct Entry {
    const wchar_t* name;
    DuiLib::CreateClass create;
  };
  static const Entry kFactories[] = {
      {L"CCheckBoxGroupParentUI", &CreateCheckBoxGroupParentUI},
      {L"COptionGroupThisUI", &CreateOptionGroupThisUI},
  };
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  for (const Entry& entry : kFactories) factory->RegistControl(entry.name, entry.create);
}
