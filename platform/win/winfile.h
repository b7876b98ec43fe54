// Replacing a file's content so that a crash or a power cut never leaves it empty or partly
// written, and keeping a damaged file aside before it is rebuilt.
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

// Keeps an existing file that the program cannot read as its data beside it before the program
// rebuilds the file: as "<path>.damaged", or when a copy was kept before, under the first free
// name of "<path>.damaged.1", "<path>.damaged.2", ...; a kept copy is never replaced. True when
// the file is kept or there is nothing to keep (missing or empty file); false when it could not
// be moved, in which case the caller must not overwrite it.
bool KeepDamagedFile(const std::wstring& path);

}  // namespace platform
