// What both platforms' tables of file cases share: the two ways a file is replaced, the call
// as each tool makes it, and each case run every way it names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_replace.h"

namespace file_replace_test {

// The two ways a file is replaced, as flags: a row may hold for either or both.
enum Op : unsigned { kOutput = 1, kBackup = 2, kBoth = kOutput | kBackup };

// The call as each tool makes it.
inline file_replace::Error Call(Op op, const char* path, const std::string& updated,
                                file_replace::Target* target) {
    if (op == kOutput) {
        const file_replace::Error error =
            file_replace::Open(path, file_replace::Access::kOutput, target);
        return error.ok() ? file_replace::Replace(target, updated.data(), updated.size()) : error;
    }
    file_replace::Error error = file_replace::OpenLocked(path, 0, target);
    if (!error.ok()) {
        return error;
    }
    std::string original(static_cast<std::size_t>(target->size()), '\0');
    std::size_t got = 0;
    error = file_replace::ReadUpTo(*target, original.data(), original.size(), &got);
    if (!error.ok()) {
        return error;
    }
    return file_replace::ReplaceKeepingBackup(target, original.data(), got, updated.data(),
                                              updated.size());
}

// Calls `run(c, op)` for each case `c` (with `what` and `ops`) and each way `op` it names.
template <typename Case, typename Run>
void RunEachWay(const std::vector<Case>& cases, Run run) {
    for (const Case& c : cases) {
        for (const Op op : {kOutput, kBackup}) {
            if ((c.ops & op) != 0) {
                SCOPED_TRACE(c.what + (op == kOutput ? " (output)" : " (keeping FILE.bak)"));
                run(c, op);
            }
        }
    }
}

}  // namespace file_replace_test
