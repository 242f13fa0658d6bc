// What each platform provides for OutputFile: POSIX, Windows and the
// semihosted ARM build each have their own source.
#pragma once

#include <cstdio>
#include <string>

namespace hypso::platform {

// The file that writing to `name` would reach: symbolic links followed, and
// possibly not existing yet. False when it exists but is no regular file we
// may write (a directory, FIFO, device, read-only file), as opening it would fail.
bool ResolveOutput(const std::string& name, std::string* target);

// Creates a new file for `name` beside `target` that did not exist before,
// opened for writing in text mode with the permissions a newly created output
// would get. Returns nullptr on failure.
std::FILE* CreateTemporary(const std::string& name, const std::string& target, std::string* temp);

// Flushes `stream`, puts its data on disk where the platform can, and closes
// it. False when any of that, or an earlier write, failed.
bool FlushToDiskAndClose(std::FILE* stream);

// Puts `temp` in place of `target` in one step.
bool Replace(const std::string& temp, const std::string& target);

void RemoveFile(const std::string& path);

}  // namespace hypso::platform
