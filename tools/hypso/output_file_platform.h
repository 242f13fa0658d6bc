// What each platform provides for OutputFile: POSIX, Windows and the
// semihosted ARM build each have their own source. Paths are kMaxPathBytes
// buffers; a path that does not fit is a failure.
#pragma once

#include <cstdio>

namespace hypso::platform {

// The file that writing to `name` would reach: symbolic links followed, and
// possibly not existing yet. False when it exists but is no regular file we
// may write (a directory, FIFO, device, read-only file), as opening it would fail.
bool ResolveOutput(const char* name, char* target);

// Creates a new file for `name` beside `target` that did not exist before,
// opened for writing in text mode with the permissions a newly created output
// would get, and puts its path in `temp`. Returns nullptr on failure.
std::FILE* CreateTemporary(const char* name, const char* target, char* temp);

// Flushes `stream`, puts its data on disk where the platform can, and closes
// it. False when any of that, or an earlier write, failed.
bool FlushToDiskAndClose(std::FILE* stream);

// Puts `temp` in place of `target` in one step.
bool Replace(const char* temp, const char* target);

void RemoveFile(const char* path);

}  // namespace hypso::platform
