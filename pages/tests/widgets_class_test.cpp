// The widgets' identities: each registered name builds its class from a skin, with its class text
// and the interfaces it answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages/group_widgets.h"
#include "pages/own_widgets.h"
#include "platform/dui/dui.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;

TEST(OwnWidgets, RegisteredNamesBuildTheirClassesWithTheirClassTexts) {
  pellix::test::DuiEnvironment env;
  RegisterOwnWidgets();
  struct Case {
    const wchar_t* element;  // as a skin names it
    const wchar_t* classText;
  };
  const Case cases[] = {
      {L"CheckBoxGroupParent", L"CheckBoxGroupParent"},
      {L"CCheckBoxGroupParentUI", L"CheckBoxGroupParent"},
      {L"OptionGroupThis", L"OptionGroupThis"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CControlUI> control(CControlFactory::GetInstance()->CreateControl(c.element));
    ASSERT_NE(control, nullptr) << c.element;
    EXPECT_STREQ(control->GetClass(), c.classText) << c.element;
  }
}

TEST(OwnWidgets, TheClassNameSubclassesAnswerTheirOwnInterfaceAndTheirBases) {
  CCheckBoxGroupParentUI check;
  COptionGroupThisUI option;
  struct Case {
    CControlUI* control;
    const wchar_t* name;
    bool answers;
  };
  const Case cases[] = {
      {&check, L"CheckBoxGroupParent", true}, {&check, L"CheckBox", true},  {&check, L"Option", true},
      {&check, L"OptionGroupThis", false},    {&option, L"OptionGroupThis", true}, {&option, L"Option", true},
      {&option, L"CheckBox", false},          {&option, L"CheckBoxGroupParent", false},
  };
  for (const Case& c : cases) {
    LPVOID found = c.control->GetInterface(c.name);
    EXPECT_EQ(found != nullptr, c.answers) << c.name;
    if (c.answers) {
      EXPECT_EQ(static_cast<CControlUI*>(found), c.control) << c.name;
    }
  }
  // A check box of the class still behaves as one.
  check.SetCheck(true, false);
  EXPECT_TRUE(check.GetCheck());
}

}  // namespace
