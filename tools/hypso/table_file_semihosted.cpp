// The semihosted ARM build writes through its own OutputFile.
#include <cstdio>

#include "output_file.h"
#include "table_file.h"

namespace hypso {

TableFileOutcome WriteTableFile(const char* name, const char* text, std::size_t size) {
    OutputFile output;
    if (!output.Open(name)) {
        return TableFileOutcome::kCannotOpen;
    }
    std::fwrite(text, 1, size, output.stream());
    return output.Commit() ? TableFileOutcome::kWritten : TableFileOutcome::kCannotWrite;
}

}  // namespace hypso
