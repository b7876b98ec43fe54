// The control names the main window serves, kept beside its handlers (main_wnd_handlers.cpp, the
// menu and selection-end dispatch of main_wnd_dispatch.cpp): each with the notification its
// handler waits for, or none where the window only looks the control up, and where the shipped
// skin places it. A route added to the handlers is added here: the resource lint reads this table
// and fails on a name that no shipped layout holds where the table says, or that is not an
// element that sends the notification.
#pragma once

namespace routed {

// Where a name lives: the main window, a device tab, the device pages, the menus (bits).
enum Where : unsigned {
  // Each place is one bit, so that a row can name several layouts in one number. The rows with
  // this bit hold whole names only, and every row without a notification belongs here.
  kMainWindow = 1u << 0,   // main.xml
  // Value 2, and used by a single row, device_select. It is kept apart from kMainWindow because
  // the tab has a layout of its own, while the arrows beside the tabs, device_select_prev and
  // device_select_next, are in the main window's.
  kDeviceTab = 1u << 1,    // the device tab (DeviceOption.xml)
  // Value 4. A name that exists here and on another page under different numbers needs a row for
  // each page: windowdeviceset_ has the row 0..0 for this page and the row 1..1 for the mouse
  // page.
  kKeyboardPage = 1u << 2,
  // Value 8. The polling rates show why ranges are kept per page: polling_rate_option_ runs 0..4
  // here but 0..3 on the keyboard page, so a joint row 0..4 would claim a polling_rate_option_4 on
  // the keyboard page, which the table does not list there.
  kMousePage = 1u << 3,
  // Value 16. No row names this page alone; it enters the table only through kDevicePages, so
  // whatever is listed for it is listed for the other three device pages as well.
  kPadPage = 1u << 4,
  // Value 32. The numbered options of this page start at 1 (magic_option_ 1..4, 6533_eq_option_
  // 1..13), while its sliders 6533_eq_hz_slider_ start at 0 and run to 9. A new range has to
  // follow the skin's numbers, not a common start.
  kHeadsetPage = 1u << 5,
  // Value 64. The bit goes with kMenu rows only: setwnd_menu, about_menu and exit.
  kTrayMenu = 1u << 6,         // menu.xml
  // Value 128. Like the tray menu it is paired only with kMenu: the down, up and click commands
  // for five mouse buttons, the six time choices and the edit command.
  kMacroActionMenu = 1u << 7,  // the macro action list's menu
  // 4 | 8 = 12. A row with this value claims its name in both layouts, not in one of the two: key_
  // with 0..10 stands for eleven names that the keyboard page and the mouse page must each hold.
  // When one page loses such a control, the row has to be narrowed to the other page.
  kKeyPages = kKeyboardPage | kMousePage,
  // 4 | 8 | 16 | 32 = 60, the four device pages without the main window, the device tab and the
  // menus. Names that sound like one device's, such as screen_Op_tab or 6533_voice_Op_tab, carry
  // it too, so all four layouts have to hold them. A further page bit added to this union widens
  // every row that uses it.
  kDevicePages = kKeyboardPage | kMousePage | kPadPage | kHeadsetPage,
};

// The notifications, as the handlers receive them; kMenu is the menu's command message.
inline constexpr wchar_t kClick[] = L"click";
// Paired with options and check boxes, the page tabs among them. The largest range of the table is
// here: keyboard_key_ with 0..125, that is 126 names on each of the two key pages.
inline constexpr wchar_t kSelectChanged[] = L"selectchanged";
// Paired with the combos and with one list, macro_name_list. The macro action list has no such
// row; it waits for kItemActivate instead.
inline constexpr wchar_t kItemSelect[] = L"itemselect";
// DuiLib's slider notification for a value that has been set. It is a separate notification from
// kMoveValueChanged, so a slider whose handlers need both has two rows, as DPI_slider_ does.
inline constexpr wchar_t kValueChanged[] = L"valuechanged";
// Sent by a DuiLib slider while its thumb is being dragged. The morvel_DPI_slider_ rows list only
// this one, so a kValueChanged from those sliders is not a route in this table.
inline constexpr wchar_t kMoveValueChanged[] = L"movevaluechanged";
// Paired with edits only, whose text is taken when the user leaves them. Two of these rows are
// numbered, DPI_edit_ and morvel_DPI_edit_, each 0..4 like the sliders of the same names.
inline constexpr wchar_t kKillFocus[] = L"killfocus";
// Used by one row, keyset_keyboard_text_edit, which also has a kKillFocus row: that edit is served
// both on entry and on leaving.
inline constexpr wchar_t kSetFocus[] = L"setfocus";
// Used by one row, macro_action, on both key pages.
inline constexpr wchar_t kItemActivate[] = L"itemactivate";
// Used by the two palettes: deng_Color_Pallet on all device pages and deng_audioColor_Pallet on
// the keyboard page alone.
inline constexpr wchar_t kColorChanged[] = L"colorchanged";
// The text is not the constant's name in lower case, as it is for the other notifications. Its two
// rows are the device pictures, device_key_light on the keyboard page and mouse_device_key_light
// on the mouse page.
inline constexpr wchar_t kSelectEnd[] = L"click_select_end";
// Used by one row, the control named root in the main window.
inline constexpr wchar_t kWindowSize[] = L"windowsize";
// Every row with a menu bit uses this notification and no other row does, so a new menu command
// needs both: kMenu here and kTrayMenu or kMacroActionMenu as its place.
inline constexpr wchar_t kMenu[] = L"menu";

// The rows fill these fields by position, so the field order is part of the table: first and last
// are both int, and swapping them would still compile. A name alone does not identify a row.
// DPI_slider_ is listed twice for two notifications and polling_rate_option_ twice for two ranges,
// so a search that stops at the first match of a name misses the second. Both pointers refer to
// text of static lifetime; nothing here is owned or freed.
struct Control {
  // Has to be tested for null before its text is read, since twelve rows carry none. Compare the
  // text and not the pointer: an equal string from elsewhere, such as a received notification, has
  // another address.
  const wchar_t* notification;  // one of the above; null: looked up by name, not routed
  // Only first tells which of the two it is. The prefixes end in an underscore and the number
  // follows directly: DPI_slider_ and 3 give DPI_slider_3. A test for the prefix alone is not
  // enough, because key_ also begins key_butt_keysave, a whole name with its own row. Likewise
  // frame_option is a whole name, while frame_option_ with 0..0 stands for frame_option_0.
  const wchar_t* name;          // a whole name, or the prefix of the numbered names prefix + n
  // Test for -1 before counting: a loop over first..last on a whole name would run once and build
  // "closebtn-1". The start is not fixed at 0; windowdeviceset_ on the mouse page starts at 1.
  int first;                    // numbered names: the numbers first..last the skin holds; -1: whole
  // Inclusive, so a row stands for last - first + 1 names: bullet_op_ with 0..29 is thirty, and
  // 0..0 is one. In the rows of whole names it is -1, like first.
  int last;
  // A plain unsigned and not a Where, because joining two enumerators with | gives an integer that
  // would need a cast back. The bits are tested one by one: kKeyPages, 12, contains kMousePage, 8,
  // but not kPadPage, 16.
  unsigned where;               // Where bits: every one of these layouts holds the name
};

// clang-format off
inline constexpr Control kMainWindowControls[] = {
    // Clicks: the window, the light-control switch, the device tabs' arrows.
    {kClick, L"closebtn", -1, -1, kMainWindow},
    {kClick, L"minbtn", -1, -1, kMainWindow},
    {kClick, L"maxbtn", -1, -1, kMainWindow},
    {kClick, L"restorebtn", -1, -1, kMainWindow},
    {kClick, L"skinbtn", -1, -1, kMainWindow},
    {kClick, L"setbtn", -1, -1, kMainWindow},
    {kClick, L"nodevice_ok_btn", -1, -1, kMainWindow},
    {kClick, L"control_light_status", -1, -1, kMainWindow},
    {kClick, L"device_select_prev", -1, -1, kMainWindow},
    {kClick, L"device_select_next", -1, -1, kMainWindow},
    // Clicks: numbered names.
    {kClick, L"key_", 0, 10, kKeyPages},
    {kClick, L"color_option_", 0, 7, kDevicePages},
    {kClick, L"audiocolor_option_", 0, 7, kKeyboardPage},
    {kClick, L"windowdeviceset_", 0, 0, kKeyboardPage},
    {kClick, L"windowdeviceset_", 1, 1, kMousePage},
    {kClick, L"DPI_color_option_", 0, 4, kMousePage},
    // Clicks: the profile bar and the device pages.
    {kClick, L"default_btn", -1, -1, kDevicePages},
    {kClick, L"reset_repeat_btn", -1, -1, kKeyboardPage},
    {kClick, L"device_add_btn", -1, -1, kDevicePages},
    {kClick, L"device_sub_btn", -1, -1, kDevicePages},
    {kClick, L"device_export_btn", -1, -1, kDevicePages},
    {kClick, L"device_import_btn", -1, -1, kDevicePages},
    {kClick, L"device_copy_btn", -1, -1, kDevicePages},
    {kClick, L"device_reset_btn", -1, -1, kDevicePages},
    {kClick, L"device_profile_edit_save_btn", -1, -1, kDevicePages},
    {kClick, L"profile_fun_spread_btn", -1, -1, kDevicePages},
    {kClick, L"key_butt_keysave", -1, -1, kKeyPages},
    {kClick, L"key_butt_keydefalut", -1, -1, kKeyPages},
    {kClick, L"key_butt_keycancel", -1, -1, kKeyPages},
    {kClick, L"key_butt_prosave", -1, -1, kKeyPages},
    {kClick, L"macro_btn_starredio", -1, -1, kKeyPages},
    {kClick, L"macro_btn_stopredio", -1, -1, kKeyPages},
    {kClick, L"macro_btn_name_add", -1, -1, kKeyPages},
    {kClick, L"macro_btn_name_sub", -1, -1, kKeyPages},
    {kClick, L"macro_btn_name_edit", -1, -1, kKeyPages},
    {kClick, L"macro_btn_save", -1, -1, kKeyPages},
    {kClick, L"macro_btn_cancel", -1, -1, kKeyPages},
    {kClick, L"macro_btn_export", -1, -1, kKeyPages},
    {kClick, L"macro_btn_import", -1, -1, kKeyPages},
    {kClick, L"macro_btn_up", -1, -1, kKeyPages},
    {kClick, L"macro_btn_down", -1, -1, kKeyPages},
    {kClick, L"macro_btn_uptop", -1, -1, kKeyPages},
    {kClick, L"macro_btn_downbottom", -1, -1, kKeyPages},
    {kClick, L"macro_btn_delete", -1, -1, kKeyPages},
    {kClick, L"macro_btn_deleteall", -1, -1, kKeyPages},
    {kClick, L"macro_inset_moveleftkey_btn", -1, -1, kKeyPages},
    {kClick, L"macro_inset_moverightkey_btn", -1, -1, kKeyPages},
    {kClick, L"macro_inset_moveupkey_btn", -1, -1, kKeyPages},
    {kClick, L"macro_inset_movedownkey_btn", -1, -1, kKeyPages},
    {kClick, L"shootdate_save_btn", -1, -1, kMousePage},
    {kClick, L"shootdate_reset_btn", -1, -1, kMousePage},
    {kClick, L"shootdate_import_btn", -1, -1, kMousePage},
    {kClick, L"shootdate_export_btn", -1, -1, kMousePage},
    {kClick, L"bullet_selected_prev", -1, -1, kMousePage},
    {kClick, L"bullet_selected_next", -1, -1, kMousePage},
    {kClick, L"custom_bright_color_btn", -1, -1, kKeyboardPage},
    {kClick, L"custom_off_color_btn", -1, -1, kKeyboardPage},
    {kClick, L"deng_same_mode", -1, -1, kDevicePages},
    {kClick, L"hs_EQ_btn_save", -1, -1, kHeadsetPage},
    {kClick, L"hs_EQ_btn_delete", -1, -1, kHeadsetPage},
    {kClick, L"Close_bkColor_btn", -1, -1, kKeyboardPage},
    {kClick, L"music_setting_btn", -1, -1, kKeyboardPage},
    {kClick, L"uploading_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"uploading_all_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"add_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"import_pictrue_btn", -1, -1, kKeyboardPage},
    {kClick, L"import_gif_btn", -1, -1, kKeyboardPage},
    {kClick, L"reversal_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"reversal_all_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"delete_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"clear_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"clear_all_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"save_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"save_all_frame_btn", -1, -1, kKeyboardPage},
    {kClick, L"screen_undo_btn", -1, -1, kKeyboardPage},
    {kClick, L"save_to_bin", -1, -1, kKeyboardPage},
    {kClick, L"save_pictrue_btn", -1, -1, kKeyboardPage},
    {kClick, L"save_gif_btn", -1, -1, kKeyboardPage},
    {kClick, L"Pen_Color_Opation", -1, -1, kKeyboardPage},
    {kClick, L"Bkground_Color_Opation", -1, -1, kKeyboardPage},

    // Menu commands: the tray menu and the macro action list's menu.
    {kMenu, L"setwnd_menu", -1, -1, kTrayMenu},
    {kMenu, L"about_menu", -1, -1, kTrayMenu},
    {kMenu, L"exit", -1, -1, kTrayMenu},
    {kMenu, L"left_down", -1, -1, kMacroActionMenu},
    {kMenu, L"left_up", -1, -1, kMacroActionMenu},
    {kMenu, L"left_click", -1, -1, kMacroActionMenu},
    {kMenu, L"middle_down", -1, -1, kMacroActionMenu},
    {kMenu, L"middle_up", -1, -1, kMacroActionMenu},
    {kMenu, L"middle_click", -1, -1, kMacroActionMenu},
    {kMenu, L"right_down", -1, -1, kMacroActionMenu},
    {kMenu, L"right_up", -1, -1, kMacroActionMenu},
    {kMenu, L"right_click", -1, -1, kMacroActionMenu},
    {kMenu, L"forward_down", -1, -1, kMacroActionMenu},
    {kMenu, L"forward_up", -1, -1, kMacroActionMenu},
    {kMenu, L"forward_click", -1, -1, kMacroActionMenu},
    {kMenu, L"back_down", -1, -1, kMacroActionMenu},
    {kMenu, L"back_up", -1, -1, kMacroActionMenu},
    {kMenu, L"back_click", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_previous_record_time", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_previous_constant_time", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_previous_ignore_time", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_later_record_time", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_later_constant_time", -1, -1, kMacroActionMenu},
    {kMenu, L"redio_later_ignore_time", -1, -1, kMacroActionMenu},
    {kMenu, L"macro_action_edit", -1, -1, kMacroActionMenu},

    // Selections of options and check boxes.
    {kSelectChanged, L"device_select", -1, -1, kDeviceTab},
    {kSelectChanged, L"DPI_enable_check_", 0, 4, kMousePage},
    {kSelectChanged, L"DPI_select_check_", 0, 4, kMousePage},
    {kSelectChanged, L"polling_rate_option_", 0, 4, kMousePage},
    {kSelectChanged, L"polling_rate_option_", 0, 3, kKeyboardPage},
    {kSelectChanged, L"repeat_delay_check_", 0, 3, kKeyboardPage},
    {kSelectChanged, L"mouse_device_seting_option_", 0, 1, kMousePage},
    {kSelectChanged, L"shoot_gun_op_", 0, 3, kMousePage},
    {kSelectChanged, L"bullet_op_", 0, 29, kMousePage},
    {kSelectChanged, L"magic_option_", 1, 4, kHeadsetPage},
    {kSelectChanged, L"6533_eq_option_", 1, 13, kHeadsetPage},
    {kSelectChanged, L"key_ComBox_check_", 0, 4, kKeyPages},
    {kSelectChanged, L"frame_option_", 0, 0, kKeyboardPage},
    {kSelectChanged, L"pointer_precision_check", -1, -1, kMousePage},
    {kSelectChanged, L"scrolls_page_check", -1, -1, kMousePage},
    {kSelectChanged, L"winlockflag_option", -1, -1, kKeyboardPage},
    {kSelectChanged, L"wflag_option", -1, -1, kKeyboardPage},
    {kSelectChanged, L"6flag_option", -1, -1, kKeyboardPage},
    {kSelectChanged, L"deng_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"key_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"macro_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"system_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"cursor_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"6533_voice_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"magic_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"Virtual7.1_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"screen_Op_tab", -1, -1, kDevicePages},
    {kSelectChanged, L"frame_option", -1, -1, kKeyboardPage},
    {kSelectChanged, L"uploading_option", -1, -1, kKeyboardPage},
    {kSelectChanged, L"deng_FXL_check", -1, -1, kDevicePages},
    {kSelectChanged, L"deng_FXR_check", -1, -1, kDevicePages},
    {kSelectChanged, L"deng_7color_check", -1, -1, kDevicePages},
    {kSelectChanged, L"bullet_x_check", -1, -1, kMousePage},
    {kSelectChanged, L"bullet_y_check", -1, -1, kMousePage},
    {kSelectChanged, L"magic_enable_option", -1, -1, kHeadsetPage},
    {kSelectChanged, L"6533_MicIn_option", -1, -1, kHeadsetPage},
    {kSelectChanged, L"6533_MicMoniter_option", -1, -1, kHeadsetPage},
    {kSelectChanged, L"deng_7audiocolor_check", -1, -1, kKeyboardPage},
    {kSelectChanged, L"check_light_on_off", -1, -1, kKeyboardPage},
    {kSelectChanged, L"audio_BkColor_check", -1, -1, kKeyboardPage},
    {kSelectChanged, L"audio_FgColor_check", -1, -1, kKeyboardPage},
    {kSelectChanged, L"macro_check_time", -1, -1, kKeyPages},
    {kSelectChanged, L"macro_follow_mouse", -1, -1, kKeyPages},
    {kSelectChanged, L"keyboard_key_", 0, 125, kKeyPages},

    // Selections in combos and lists.
    {kItemSelect, L"device_profile_combo", -1, -1, kDevicePages},
    {kItemSelect, L"light_combo_modeSelect", -1, -1, kDevicePages},
    {kItemSelect, L"light_combo_custommodeSelect", -1, -1, kKeyboardPage},
    {kItemSelect, L"light_combo_ZZCCmodeSelect", -1, -1, kKeyboardPage},
    {kItemSelect, L"light_combo_audiomodeSelect", -1, -1, kKeyboardPage},
    {kItemSelect, L"macro_name_list", -1, -1, kKeyPages},
    {kItemSelect, L"custom_eq_name_combo", -1, -1, kHeadsetPage},
    {kItemSelect, L"Screen_tool_combo_Select", -1, -1, kKeyboardPage},
    {kItemSelect, L"Pixel_size_combo_Select", -1, -1, kKeyboardPage},
    {kItemSelect, L"screen_mode_combo_Select", -1, -1, kKeyboardPage},
    {kItemSelect, L"keyset_function_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_mousekey_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_mouseswing_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_mousewheel_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_mousedpi_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_media_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_system_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_macro_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_macro_over_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_gunkey_combo", -1, -1, kKeyPages},
    {kItemSelect, L"keyset_combokey_combo", -1, -1, kKeyPages},

    // Values of sliders.
    {kValueChanged, L"DPI_slider_", 0, 4, kMousePage},
    {kMoveValueChanged, L"DPI_slider_", 0, 4, kMousePage},
    {kValueChanged, L"6533_eq_hz_slider_", 0, 9, kHeadsetPage},
    {kValueChanged, L"pointer_speed_slider", -1, -1, kMousePage},
    {kValueChanged, L"scroll_speed_slider", -1, -1, kMousePage},
    {kValueChanged, L"double_click_slider", -1, -1, kMousePage},
    {kValueChanged, L"repeat_rate_slider", -1, -1, kKeyboardPage},
    {kValueChanged, L"deng_light_slider", -1, -1, kDevicePages},
    {kValueChanged, L"deng_speed_slider", -1, -1, kDevicePages},
    {kValueChanged, L"6533_MicIn_slider", -1, -1, kHeadsetPage},
    {kValueChanged, L"6533_MicMoniter_slider", -1, -1, kHeadsetPage},
    {kValueChanged, L"key_shake_slider", -1, -1, kKeyboardPage},
    {kValueChanged, L"R_light_slider", -1, -1, kMainWindow},
    {kValueChanged, L"G_light_slider", -1, -1, kMainWindow},
    {kValueChanged, L"B_light_slider", -1, -1, kMainWindow},
    {nullptr, L"R_light_label", -1, -1, kMainWindow},
    {nullptr, L"G_light_label", -1, -1, kMainWindow},
    {nullptr, L"B_light_label", -1, -1, kMainWindow},
    {kMoveValueChanged, L"morvel_DPI_slider_", 0, 4, kMousePage},
    {kKillFocus, L"morvel_DPI_edit_", 0, 4, kMousePage},

    // Edits: leaving one, or entering the key edit.
    {kKillFocus, L"keyset_keyboard_text_edit", -1, -1, kKeyPages},
    {kSetFocus, L"keyset_keyboard_text_edit", -1, -1, kKeyPages},
    {kKillFocus, L"device_profile_name_edit", -1, -1, kDevicePages},
    {kKillFocus, L"DPI_edit_", 0, 4, kMousePage},
    {kKillFocus, L"deng_edit_R", -1, -1, kDevicePages},
    {kKillFocus, L"deng_edit_G", -1, -1, kDevicePages},
    {kKillFocus, L"deng_edit_B", -1, -1, kDevicePages},
    {kKillFocus, L"frame_interval_time_edit", -1, -1, kKeyboardPage},
    {kKillFocus, L"key_shake_edit", -1, -1, kKeyboardPage},
    {kKillFocus, L"deng_audioedit_R", -1, -1, kKeyboardPage},
    {kKillFocus, L"deng_audioedit_G", -1, -1, kKeyboardPage},
    {kKillFocus, L"deng_audioedit_B", -1, -1, kKeyboardPage},
    {kKillFocus, L"bullet_x_eidt", -1, -1, kMousePage},
    {kKillFocus, L"bullet_y_eidt", -1, -1, kMousePage},
    {kKillFocus, L"bullet_delay_eidt", -1, -1, kMousePage},
    {kKillFocus, L"macro_delay", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mouseswing_num_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mouseswing_delay_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mouseswing_speed_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mousewheel_num_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mousewheel_delay_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mousewheel_speed_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mousefire_interval_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_mousefire_num_edit", -1, -1, kKeyPages},
    {kKillFocus, L"keyset_macro_cycle_edit", -1, -1, kKeyPages},

    // The rest: a double-clicked macro action, the palettes, the pictures' drag, the root's size.
    {kItemActivate, L"macro_action", -1, -1, kKeyPages},
    {kColorChanged, L"deng_Color_Pallet", -1, -1, kDevicePages},
    {kColorChanged, L"deng_audioColor_Pallet", -1, -1, kKeyboardPage},
    {kSelectEnd, L"device_key_light", -1, -1, kKeyboardPage},
    {kSelectEnd, L"mouse_device_key_light", -1, -1, kMousePage},
    {kWindowSize, L"root", -1, -1, kMainWindow},

    // Looked up by name only.
    {nullptr, L"No_device_Link", -1, -1, kMainWindow},
    {nullptr, L"setting_progress", -1, -1, kMainWindow},
    {nullptr, L"str_test", -1, -1, kMainWindow},
    {nullptr, L"device_select_layout", -1, -1, kMainWindow},
    {nullptr, L"device_switch", -1, -1, kMainWindow},
    {nullptr, L"device_power_switch", -1, -1, kMainWindow},
    {nullptr, L"gamemodebtn", -1, -1, kMainWindow},
    {nullptr, L"cloudbtn", -1, -1, kMainWindow},
    {nullptr, L"smarteyesbtn", -1, -1, kMainWindow},
};
// clang-format on

}  // namespace routed
