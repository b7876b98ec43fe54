/*
 * Maps the control names used in skins to the functions or layouts that make the controls. There
 * are three separate tables: class names handed to DuiLib's factory by RegisterControlClasses,
 * element names with a creating function, and element names with an XML layout. The first and
 * second share many creating functions but not the same set of controls, so a new control has to
 * be considered for each. Every table is built on its first use and then shared by reference for
 * the rest of the run.
 */
#include "app/control_classes.h"

#include <new>

#include "device_core/ostrel_usb_device.h"
#include "devices/headset_device.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "pages/audio_record_ui.h"
#include "pages/chart_view_ui.h"
#include "pages/circle_progress_ui.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/group_widgets.h"
#include "pages/hand_img_button_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/light_control_ui.h"
#include "pages/list_row_elements_ui.h"
#include "pages/macro_control_ui.h"
#include "pages/magic_control_ui.h"
#include "pages/mp_device_power_ui.h"
#include "pages/redio_macro_button_ui.h"
#include "pages/select_panel_ui.h"
#include "pages/shoot_control_ui.h"
#include "pages/update_info_list_item_ui.h"
#include "pages/voice6533_control_ui.h"
#include "pages/wnd_ui.h"

namespace {
// The mouse page's element: the mouse keeps the base's class name, so it is made by element only.
DuiLib::CControlUI* CreateOstrelMouseDevice() { return new (std::nothrow) COstrelMouseDevice; }
}  // namespace

// A function-local static is built on the first call, which avoids depending on the initialisation
// order of other source files. The names are string literals, so the pointers in the table stay
// valid for the whole run. They are matched as text at run time, so the compiler does not notice a
// name that no longer agrees with a skin.
const std::vector<RegisteredControlClass>& RegisteredControlClasses() {
  static const std::vector<RegisteredControlClass> classes = {
      {_T("CCircleProgressUI"), &CreateCircleProgressUI},
      {_T("CChartViewUI"), &CreateChartViewUI},
      {_T("CWndUI"), &CreateWndUI},
      {_T("CSelectPanelUI"), &CreateSelectPanelUI},
      {_T("CDeviceKeyButtonUI"), &CreateDeviceKeyButtonUI},
      {_T("CCloudShareListItemUI"), &CreateCloudShareListItemUI},
      {_T("CUpdateInfoListItemUI"), &CreateUpdateInfoListItemUI},
      {_T("CDeviceOptionUI"), &CreateDeviceOptionUI},
      {_T("CMpDevicePowerUI"), &CreateMpDevicePowerUI},
      {_T("CComboEditContainerElementUI"), &CreateComboEditContainerElementUI},
      {_T("CHandImgButtonUI"), &CreateHandImgButtonUI},
      {_T("CHandImgSelectButtonUI"), &CreateHandImgSelectButtonUI},
      {_T("CRedioMacroButtonUI"), &CreateRedioMacroButtonUI},
      {_T("CAudioRecordUI"), &CreateAudioRecordUI},
      {_T("CLightControlUI"), &CreateLightControlUI},
      {_T("CMacroControlUI"), &CreateMacroControlUI},
      {_T("CKeySetControlUI"), &CreateKeySetControlUI},
      {_T("CDeviceProfileUI"), &CreateDeviceProfileUI},
      {_T("CShootControlUI"), &CreateShootControlUI},
      {_T("CMagicControlUI"), &CreateMagicControlUI},
      {_T("CCheckBoxGroupParentUI"), &CreateCheckBoxGroupParentUI},
      {_T("COptionGroupThisUI"), &CreateOptionGroupThisUI},
      {_T("CVoice6533ControlUI"), &CreateVoice6533ControlUI},
      {_T("COstrelUSBDevice"), &CreateOstrelUSBDevice},
      {_T("COstrelMousePadDevice"), &CreateOstrelMousePadDevice},
      {_T("COstrelHS6533Device"), &CreateOstrelHS6533Device},
  };
  return classes;
}

// Has to run before a skin that uses these class names is loaded, because DuiLib asks the factory
// for a class while it builds the controls.
void RegisterControlClasses() {
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  for (const auto& c : RegisteredControlClasses()) factory->RegistControl(c.className, c.factory);
}

// The names here lack the leading C and the trailing UI of the registered ones: "LightControl" and
// "CLightControlUI" lead to the same function. The two tables do not cover the same controls. The
// keyboard and the mouse are made only from here, while the chart view and the macro control,
// among others, are found only in the registered table.
const std::vector<ElementControlClass>& ElementControlClasses() {
  static const std::vector<ElementControlClass> classes = {
      {_T("CircleProgress"), &CreateCircleProgressUI},
      {_T("SelectPanel"), &CreateSelectPanelUI},
      {_T("DeviceKeyButton"), &CreateDeviceKeyButtonUI},
      {_T("HandImgButton"), &CreateHandImgButtonUI},
      {_T("CheckBoxGroupParent"), &CreateCheckBoxGroupParentUI},
      {_T("OptionGroupThis"), &CreateOptionGroupThisUI},
      {_T("AudioRecord"), &CreateAudioRecordUI},
      {_T("HandImgSelectButton"), &CreateHandImgSelectButtonUI},
      {_T("RedioMacroButton"), &CreateRedioMacroButtonUI},
      {_T("ComboEditContainerElement"), &CreateComboEditContainerElementUI},
      {_T("OstrelKeyboardDevice"), &CreateOstrelKeyboardDevice},
      {_T("OstrelMousePadDevice"), &CreateOstrelMousePadDevice},
      {_T("OstrelHS6533Device"), &CreateOstrelHS6533Device},
      {_T("OstrelMouseDevice"), &CreateOstrelMouseDevice},
      {_T("DeviceProfile"), &CreateDeviceProfileUI},
      {_T("LightControl"), &CreateLightControlUI},
      {_T("MagicControl"), &CreateMagicControlUI},
      {_T("Voice6533Control"), &CreateVoice6533ControlUI},
      {_T("KeySetControl"), &CreateKeySetControlUI},
      {_T("ShootControl"), &CreateShootControlUI},
  };
  return classes;
}

// Some of these names differ from the creating table by little more than the ending:
// "KeySetControl" makes the bare control, while "KeySetControlUI" loads KeySetControl.xml. A
// lookup therefore has to compare whole names, as a prefix match would confuse the two.
const std::vector<ElementLayout>& ElementLayouts() {
  static const std::vector<ElementLayout> layouts = {
      {_T("DeviceProfileUI"), _T("XML/CustomControlXML/DeviceProfile.xml")},
      {_T("LightSetControlUI"), _T("XML/CustomControlXML/LightControl.xml")},
      {_T("Voice6533SetControlUI"), _T("XML/CustomControlXML/Voice6533Control.xml")},
      {_T("MagicSetControlUI"), _T("XML/CustomControlXML/MagicControl.xml")},
      {_T("KeySetControlUI"), _T("XML/CustomControlXML/KeySetControl.xml")},
      {_T("MacroSetControlUI"), _T("XML/CustomControlXML/MacroControl.xml")},
      {_T("ShootKeySetControlUI"), _T("XML/CustomControlXML/ShootControl.xml")},
      {_T("VirtualSetControlUI"), _T("XML/CustomControlXML/VirtualSet.xml")},
  };
  return layouts;
}
