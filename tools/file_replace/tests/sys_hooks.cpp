/*
 * Puts a logging, failure-injecting layer between the code under test and the real system calls.
 * Each wrapper hands a record of its call to Refused, which logs it and asks the test's hook; the
 * wrapper then either fails with the hook's errno or goes on to kSystemCalls, in places with a
 * value the test has set. Constructing a SysHooks installs the table and destroying it puts
 * kSystemCalls back.
 */
#include "sys_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys_calls.h"

namespace file_replace_test {
namespace {

using file_replace::kSystemCalls;

// The table holds plain functions with no object argument, so the wrappers reach the live SysHooks
// through this pointer. It is null outside that object's lifetime, so two must not overlap.
SysHooks* gHooks = nullptr;

// Runs the test's hook; true when the call is to fail with the errno it gave.
bool Refused(CallInfo info) {
    SysHooks& hooks = *gHooks;
    hooks.log.push_back(info);
    if (!hooks.before) {
        return false;
    }
    const int code = hooks.before(hooks.log.back());
    if (code == 0) {
        return false;
    }
    // Set after the hook has returned, so that system calls the hook made itself cannot overwrite
    // it.
    errno = code;
    return true;
}

CallInfo Info(Call call, int fd, const char* name = nullptr, const char* name2 = nullptr,
              int flags = 0) {
    // A std::string must not be built from a null pointer, so an absent name is logged as empty.
    return {call, fd, name != nullptr ? name : "", name2 != nullptr ? name2 : "", flags};
}

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
    if (Refused(Info(Call::kOpenat, dir, name, nullptr, flags))) {
        gHooks->log.back().result = -1;
        return -1;
    }
    const std::size_t at = gHooks->log.size() - 1;
    const int fd = kSystemCalls.openat(dir, name, flags, mode);
    gHooks->log[at].result = fd;
    return fd;
}
// A refused close leaves the descriptor open, since the real call is not made.
int Close(int fd) {
    return Refused(Info(Call::kClose, fd)) ? -1 : kSystemCalls.close(fd);
}
int Fstat(int fd, struct stat* st) {
    if (Refused(Info(Call::kFstat, fd))) {
        return -1;
    }
    return kSystemCalls.fstat(fd, st);
}
int Fstatat(int dir, const char* name, struct stat* st, int flags) {
    return Refused(Info(Call::kFstatat, dir, name, nullptr, flags))
               ? -1
               : kSystemCalls.fstatat(dir, name, st, flags);
}
ssize_t Readlinkat(int dir, const char* name, char* text, std::size_t size) {
    return Refused(Info(Call::kReadlinkat, dir, name))
               ? -1
               : kSystemCalls.readlinkat(dir, name, text, size);
}
ssize_t Read(int fd, void* bytes, std::size_t size) {
    if (Refused(Info(Call::kRead, fd, nullptr, nullptr, static_cast<int>(size)))) {
        return -1;
    }
    // The log keeps the size asked for: with readCap 3, a read of 10 bytes is logged as 10 but
    // gets at most 3.
    return kSystemCalls.read(fd, bytes,
                             gHooks->readCap != 0 ? std::min(size, gHooks->readCap) : size);
}
ssize_t Write(int fd, const void* bytes, std::size_t size) {
    return Refused(Info(Call::kWrite, fd, nullptr, nullptr, static_cast<int>(size)))
               ? -1
               : kSystemCalls.write(fd, bytes, size);
}
int Fsync(int fd) {
    return Refused(Info(Call::kFsync, fd)) ? -1 : kSystemCalls.fsync(fd);
}
int Fchown(int fd, uid_t owner, gid_t group) {
    return Refused(Info(Call::kFchown, fd)) ? -1 : kSystemCalls.fchown(fd, owner, group);
}
int Fchmod(int fd, mode_t mode) {
    return Refused(Info(Call::kFchmod, fd, nullptr, nullptr, static_cast<int>(mode)))
               ? -1
               : kSystemCalls.fchmod(fd, mode & gHooks->modeMask);
}
int Flock(int fd, int operation) {
    return Refused(Info(Call::kFlock, fd, nullptr, nullptr, operation))
               ? -1
               : kSystemCalls.flock(fd, operation);
}
int Renameat(int fromDir, const char* from, int toDir, const char* to) {
    return Refused(Info(Call::kRenameat, fromDir, from, to))
               ? -1
               : kSystemCalls.renameat(fromDir, from, toDir, to);
}
int Unlinkat(int dir, const char* name, int flags) {
    return Refused(Info(Call::kUnlinkat, dir, name)) ? -1 : kSystemCalls.unlinkat(dir, name, flags);
}
int GetFlags(int fd, int* flags) {
    if (Refused(Info(Call::kGetFlags, fd))) {
        return -1;
    }
    // Zero is a valid set of flags, so a negative value means unset.
    if (gHooks->flagsToReport >= 0) {
        *flags = gHooks->flagsToReport;
        return 0;
    }
    return kSystemCalls.getFlags(fd, flags);
}
void ListDir(int dir, void (*visit)(const char* name, void* context), void* context) {
    // With no return value, a refusal shows only as no visits and a changed errno.
    if (!Refused(Info(Call::kListDir, dir))) {
        kSystemCalls.listDir(dir, visit, context);
    }
}
long NameMax(int dir) {
    if (Refused(Info(Call::kNameMax, dir))) {
        return -1;
    }
    return gHooks->nameMaxToReport >= 0 ? gHooks->nameMaxToReport : kSystemCalls.nameMax(dir);
}
uid_t Geteuid() {
    // The result is ignored because geteuid cannot fail; the call is still logged and the hook
    // still runs.
    Refused(Info(Call::kGeteuid, -1));
    return kSystemCalls.geteuid();
}
ssize_t Getrandom(void* bytes, std::size_t size, unsigned flags) {
    if (Refused(Info(Call::kRandom, -1, nullptr, nullptr, static_cast<int>(size)))) {
        return -1;
    }
    if (!gHooks->randoms.empty()) {
        // Copied because the erase destroys the entry. One entry serves one call: if 4 bytes are
        // asked of a 16-byte entry, the other 12 are dropped.
        const std::vector<unsigned char> next = gHooks->randoms.front();
        gHooks->randoms.erase(gHooks->randoms.begin());
        const std::size_t n = std::min(size, next.size());
        std::memcpy(bytes, next.data(), n);
        return static_cast<ssize_t>(n);
    }
    return kSystemCalls.getrandom(bytes, size, flags);
}
void SleepMs(int ms) {
    Refused(Info(Call::kSleep, -1, nullptr, nullptr, ms));
    kSystemCalls.sleepMs(ms);
}

// Filled by position, so the order must match the members of SysCalls.
const file_replace::SysCalls kHooked = {
    OpenAt, Close,    Fstat,    Fstatat,  Readlinkat, Read,    Write,   Fsync,     Fchown,  Fchmod,
    Flock,  Renameat, Unlinkat, GetFlags, ListDir,    NameMax, Geteuid, Getrandom, SleepMs,
};

}  // namespace

SysHooks::SysHooks() {
    gHooks = this;
    file_replace::gSysCalls = &kHooked;
}

SysHooks::~SysHooks() {
    // The table is switched back before the pointer is cleared, so no wrapper is reachable while
    // gHooks is null.
    file_replace::gSysCalls = &kSystemCalls;
    gHooks = nullptr;
}

}  // namespace file_replace_test
