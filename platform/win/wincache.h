// The per-user cache folder, for data the program may lose (downloads).
#pragma once

#include <string>

namespace platform {
// $XDG_CACHE_HOME when absolute, else ~/.cache; no trailing "/". Empty when neither is known.
std::wstring CacheFolder();
// Creates a folder and its parents; the folder itself (new or not) gets mode 0700, so that no
// other user can read or place files in it. True when it exists afterwards with that mode.
bool CreatePrivateFolder(const std::wstring& path);
}  // namespace platform
