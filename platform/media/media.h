// Pictures and video through the media module (media_module.h), loaded at the first call rather
// than with the program: its codecs bring most of the shared libraries a start would load.
#pragma once

#include <string>

#include "platform/media/media_module.h"

namespace platform::media {

// The module's table. The first call loads libpellix_media.so from the executable's own folder
// (where the build puts it beside every program of the build); later calls answer at once. Null
// when the module cannot be used (missing, not a library, no table, another version), with one
// trace line saying why; the caller then fails as for a file it cannot read. Any thread.
const PellixMediaApi* Module();

// Tests: the file the next Module() call loads (empty: the one beside the executable). The last
// answer is forgotten; a module once loaded stays loaded.
void SetModuleFileForTesting(const std::wstring& path);

}  // namespace platform::media
