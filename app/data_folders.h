// The program's folders and its registry key.
#pragma once

#include <string>

// The program folder + "DefaultData/".
std::wstring GetDefaultDataFolder();
// The local application-data folder + the product folder + "/", both created when missing.
// Empty when the data folder is unknown (no absolute $XDG_DATA_HOME and no home) or cannot be
// made: callers then write nothing.
std::wstring GetUserDataFolder();
// Where the emulated devices keep their memory between runs (PELLIX_HID=emulated): the state
// folder + the product folder + "/emulated/" (created by the first write). Empty when the state
// folder is unknown.
std::wstring GetEmulatedDevicesFolder();
// "SOFTWARE\Brevik R210-NX" under HKEY_CURRENT_USER: the language and the user's DPI.
std::wstring ProductRegistryKey();
// Creates the key when it is missing (the installer's step), so that the writers, which never
// create it, can keep the language and the DPI. False when it can be neither opened nor made.
bool EnsureProductRegistryKey();
