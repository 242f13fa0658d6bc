// The semihosted ARM build, which runs only to check the tables under the
// device's maths library. Files live on the host: creation and writes go
// through the C library, but newlib's rename is missing there, so the replace
// is the semihosting call itself, a rename(2) on the host. There is no sync
// to disk; a run that stops early still leaves only its temporary file.
#include <cstddef>
#include <cstring>

#include "output_file.h"
#include "output_file_platform.h"

namespace hypso::platform {

namespace {

constexpr int kMaxTempAttempts = 100;
constexpr int kSysRename = 0x0F;

int SemihostingRename(const char* from, const char* to) {
    const std::size_t block[4] = {reinterpret_cast<std::size_t>(from), std::strlen(from),
                                  reinterpret_cast<std::size_t>(to), std::strlen(to)};
    int result;
    asm volatile(
        "mov r0, %1\n\t"
        "mov r1, %2\n\t"
#ifdef __thumb__
        "svc 0xab\n\t"
#else
        "svc 0x123456\n\t"
#endif
        "mov %0, r0"
        : "=r"(result)
        : "r"(kSysRename), "r"(block)
        : "r0", "r1", "memory");
    return result;
}

}  // namespace

bool ResolveOutput(const char* name, char* target) {
    const int written = std::snprintf(target, kMaxPathBytes, "%s", name);
    return written >= 0 && static_cast<std::size_t>(written) < kMaxPathBytes;
}

std::FILE* CreateTemporary(const char* name, const char* target, char* temp) {
    (void)target;  // always `name` here
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        const int written = std::snprintf(temp, kMaxPathBytes, "%s.%d.tmp", name, attempt);
        if (written < 0 || static_cast<std::size_t>(written) >= kMaxPathBytes) {
            return nullptr;
        }
        // newlib checks for an existing file before the open ("x").
        std::FILE* stream = std::fopen(temp, "wx");
        if (stream != nullptr) {
            return stream;
        }
    }
    return nullptr;
}

bool FlushToDiskAndClose(std::FILE* stream) {
    const bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    return written && closed;
}

bool Replace(const char* temp, const char* target) {
    return SemihostingRename(temp, target) == 0;
}

void RemoveFile(const char* path) {
    std::remove(path);
}

}  // namespace hypso::platform
