// The keyboard screen's editor state as the keyboard object keeps it: the frame views on the
// page, the editor window (the canvas), the mode and limits, and the controls found by name.
// User-interface thread only.
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"

class ScreenWnd;

namespace keyboard {

inline constexpr int kPictureFrameLimit = 30;
inline constexpr int kAnimationFrameLimit = 80;
// An animation started without the long-upload confirmation may hold this many frames.
inline constexpr int kShortAnimationFrames = 50;
inline constexpr int kFrameIntervalDefault = 100;  // an empty or missing interval edit
inline constexpr int kFrameIntervalMin = 60;
inline constexpr int kFrameIntervalLimit = 65535;  // what bytes 44-45 carry

// Results of the screen uploads' start operations and checks.
inline constexpr int kUploadStarted = 1;
inline constexpr int kUploadNothing = 0;
inline constexpr int kUploadRefused = -1;       // wireless, or the transfer failed
inline constexpr int kUploadOverCapacity = -2;  // more frames than the keyboard holds
inline constexpr int kUploadNeedsConfirm = -3;  // a long animation without the long-upload flag

struct ScreenEditorState {
  int frameCount = 1;
  int currentFrame = 0;
  int animation = 0;  // 0 picture mode, 1 animation mode
  int frameLimit = kPictureFrameLimit;
  int startPage = 0;  // "Default_Main_page" as the saves write it
  ScreenWnd* canvas = nullptr;
  DuiLib::CContainerUI* viewTab = nullptr;            // "screen_view_tab"
  DuiLib::CTabLayoutUI* functionSwitch = nullptr;     // "screen_function_switch"
  DuiLib::COptionUI* frameOption = nullptr;           // "frame_option"
  DuiLib::COptionUI* uploadingOption = nullptr;       // "uploading_option"
  DuiLib::CComboUI* toolCombo = nullptr;              // "Screen_tool_combo_Select"
  DuiLib::CComboUI* pixelSizeCombo = nullptr;         // "Pixel_size_combo_Select"
  DuiLib::CControlUI* undoButton = nullptr;           // "screen_undo_btn"
  DuiLib::CComboUI* modeCombo = nullptr;              // "screen_mode_combo_Select"
  DuiLib::CLabelUI* frameCountLabel = nullptr;        // "frame_count_label"
  DuiLib::CControlUI* penColorOption = nullptr;       // "Pen_Color_Opation"
  DuiLib::CControlUI* bkColorOption = nullptr;        // "Bkground_Color_Opation"
};

}  // namespace keyboard
