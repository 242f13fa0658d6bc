#include "table_file.h"

#include "file_replace.h"

namespace hypso {

TableFileOutcome WriteTableFile(const char* name, const char* text, std::size_t size) {
    file_replace::Target target;
    if (!file_replace::Open(name, file_replace::Access::kOutput, &target).ok()) {
        return TableFileOutcome::kCannotOpen;
    }
    const file_replace::Error error = file_replace::Replace(&target, text, size);
    if (error.ok()) {
        return TableFileOutcome::kWritten;
    }
    // Refusals found before anything was written read as the file that cannot be opened.
    switch (error.step) {
        case file_replace::Step::kOpen:
        case file_replace::Step::kNotRegular:
        case file_replace::Step::kCreate:
            return TableFileOutcome::kCannotOpen;
        default:
            return TableFileOutcome::kCannotWrite;
    }
}

}  // namespace hypso
