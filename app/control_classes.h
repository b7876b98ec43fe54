// The program's control classes, in one explicit list: the classes registered with DuiLib's
// control factory at start-up, and the element names the main window's builder callback
// creates. A class joins both tables here once its library is part of the build.
#pragma once

#include <vector>

#include "platform/dui/builder.h"

struct RegisteredControlClass {
  LPCTSTR className;  // the name skins use, as registered
  DuiLib::CreateClass factory;
};
// In registration order.
const std::vector<RegisteredControlClass>& RegisteredControlClasses();
// Registers every class of the list with DuiLib's control factory.
void RegisterControlClasses();

// The builder callback's element names, compared without regard to case in table order.
struct ElementControlClass {
  LPCTSTR elementName;
  DuiLib::CreateClass create;  // a new control, or null when allocation fails
};
const std::vector<ElementControlClass>& ElementControlClasses();
// The elements built from a layout of their own (the layout's root is the control).
struct ElementLayout {
  LPCTSTR elementName;
  LPCTSTR layout;
};
const std::vector<ElementLayout>& ElementLayouts();
