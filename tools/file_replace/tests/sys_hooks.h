// Tests' own system-call table for the layer: every call is logged, and a test can make any
// call fail, or act just before it, as another program or a failing disk would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace file_replace_test {

enum class Call {
    kOpenat,
    kClose,
    kFstat,
    kFstatat,
    kReadlinkat,
    kRead,
    kWrite,
    kFsync,
    kFchown,
    kFchmod,
    kFlock,
    kRenameat,
    kUnlinkat,
    kGetFlags,
    kListDir,
    kNameMax,
    kGeteuid,
    kRandom,
    kSleep,
};

struct CallInfo {
    Call call;
    int fd = -1;        // the descriptor, or the directory of a name
    std::string name;   // the name, or the source of a rename or link
    std::string name2;  // the destination of a rename or link
    int flags = 0;      // open flags, or the size of a read or write
    long result = 0;    // what the call returned
};

// While alive, the layer runs on this table. `before` sees each call before it is made; a
// nonzero result is the errno the call then fails with, without being made.
class SysHooks {
  public:
    SysHooks();
    ~SysHooks();
    SysHooks(const SysHooks&) = delete;
    SysHooks& operator=(const SysHooks&) = delete;

    std::function<int(const CallInfo&)> before;
    std::vector<CallInfo> log;
    // Overrides the random bytes while not empty: each call gives the next entry, or as much
    // of it as was asked for (a shorter entry is a short read).
    std::vector<std::vector<unsigned char>> randoms;
    // Stands in for the inode flags of every descriptor when set.
    int flagsToReport = -1;
    // Stands in for the longest name a directory takes when set.
    long nameMaxToReport = -1;
    // Mode bits a file keeps of an fchmod, as a system that drops what it may not keep.
    mode_t modeMask = 07777;
    // The most bytes one read gives, as a pipe or a network file system may (0: no limit).
    std::size_t readCap = 0;
};

}  // namespace file_replace_test
