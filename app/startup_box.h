// The box that start-up shows when the program cannot run (before the main window exists).
#pragma once

#include <string>

// A modal box with the text and one button; returns when it is closed. Without a window
// backend that can show it, it returns at once.
void ShowStartupErrorBox(const std::wstring& text);
