// The table of a failure at every call, for both platforms: the cases and the outcome each
// must end in. Only how a call is made to fail, and how a file's kept owner, bits or
// attributes are read, differ between them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_replace.h"

namespace file_replace_test {

// Each case replaces a.img with "updated"; "original" and "older" are what was there.
struct FailureCase {
    const char* what;
    bool backup;        // replaced keeping FILE.bak
    bool older;         // a.img there before (with a.img.bak when backup)
    bool removalFails;  // removing what the run made fails too, after the first failure
};

inline const FailureCase kFailureCases[] = {
    {"output, none there", false, false, false},
    {"output over a file", false, true, false},
    {"backup, older there", true, true, false},
    {"backup, no older", true, false, false},
    {"backup, and its clean-up failing", true, true, true},
};

// Checks what the names hold after the run and gives every name there should be: FILE and
// FILE.bak exactly as they were and nothing else, or the replace complete with the original's
// owner and bits (`kept(name, like)`: whether `like` the original is true), or FILE.bak
// holding the copy as the error says, and the names it says it could not remove.
template <typename Get, typename Kept>
std::vector<std::string> ExpectedAfter(const FailureCase& c, const file_replace::Error& error,
                                       std::vector<std::string> before, int leftCode, Get get,
                                       Kept kept) {
    std::vector<std::string> expected = before;
    if (error.ok()) {
        EXPECT_EQ(get("a.img"), "updated");
        kept("a.img", c.older || c.backup);
        expected = {"a.img"};
        if (c.backup) {
            EXPECT_EQ(get("a.img.bak"), "original");
            kept("a.img.bak", true);
            expected.push_back("a.img.bak");
        }
        return expected;
    }
    EXPECT_EQ(get("a.img"), before.empty() ? "" : "original");
    if (error.backupReplaced) {
        EXPECT_EQ(get("a.img.bak"), "original");
        if (!c.older) {
            expected.push_back("a.img.bak");
        }
    } else if (c.backup && c.older) {
        EXPECT_EQ(get("a.img.bak"), "older");
    }
    if (error.leftCode != 0) {
        EXPECT_EQ(error.leftCode, leftCode);
        for (const char* name : {error.name, error.other}) {
            if (name[0] != '\0') {
                expected.push_back(name);
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}

}  // namespace file_replace_test
