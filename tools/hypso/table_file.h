// Puts the finished table text in place as the named file, all at once.
#pragma once

#include <cstddef>

namespace hypso {

enum class TableFileOutcome {
    kWritten,
    kCannotOpen,   // the name is no file hypso may replace, or its directory refuses it
    kCannotWrite,  // a write, the flush to disk or the rename failed; nothing changed
};

// Replaces (or creates) the file `name` with the `size` bytes of `text`, line ends as given.
TableFileOutcome WriteTableFile(const char* name, const char* text, std::size_t size);

}  // namespace hypso
