// Replacing a file's content so that a crash or a power cut never leaves it empty or partly
// written.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Makes the file at path hold exactly bytes. The bytes go to a new temporary file in the target's
// folder, which is flushed to the disk, given the target's permission bits (a new file gets the
// default bits of the process, 0666 less the umask), renamed over the target, and then the folder
// itself is flushed so that the rename is on the disk too. At every moment the target holds
// either its old or its new content.
// True when the target holds the bytes. False when nothing was replaced (folder missing, no
// permission, disk full, the target is a folder): the target is then unchanged and no temporary
// file is left behind. A target that is a symbolic link is replaced by a plain file.
bool ReplaceFileContents(const std::wstring& path, std::string_view bytes);

}  // namespace platform
