// Host test support: a probe on the backup memory tap that records every access and can
// cut power after a number of stores.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "backup_tap.h"
#include "test_image.h"

namespace perma_test {

using perma_host::BackupAccess;

struct Access {
    BackupAccess kind;
    int offset;
    int value;
    bool operator==(const Access& o) const {
        return kind == o.kind && offset == o.offset && value == o.value;
    }
};

inline Access Load(int offset, int value) {
    return {BackupAccess::kLoad, offset, value & 0xFF};
}
inline Access Store(int offset, int value) {
    return {BackupAccess::kStore, offset, value & 0xFF};
}

inline std::ostream& operator<<(std::ostream& os, const Access& a) {
    return os << (a.kind == BackupAccess::kLoad ? "load " : "store ") << a.offset << " = "
              << a.value;
}

// Installs itself on the tap for its lifetime; one at a time.
class Probe {
  public:
    Probe() {
        active_ = this;
        perma_host::gBackupTap = &Tap;
    }
    ~Probe() {
        perma_host::gBackupTap = nullptr;
        active_ = nullptr;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Stores after the first `stores` are dropped, as if power were lost.
    void CutPowerAfter(long stores) { storesLeft_ = stores; }
    void Clear() {
        log.clear();
        storesLeft_ = -1;
    }
    std::vector<Access> Stores() const {
        std::vector<Access> stores;
        for (const Access& a : log) {
            if (a.kind == BackupAccess::kStore) {
                stores.push_back(a);
            }
        }
        return stores;
    }

    std::vector<Access> log;  // every access, dropped stores included

  private:
    static bool Tap(BackupAccess kind, int offset, std::uint8_t value) {
        Probe& p = *active_;
        p.log.push_back({kind, offset, value});
        if (kind == BackupAccess::kLoad || p.storesLeft_ < 0) {
            return true;
        }
        if (p.storesLeft_ == 0) {
            return false;
        }
        --p.storesLeft_;
        return true;
    }

    static inline Probe* active_ = nullptr;
    long storesLeft_ = -1;
};

}  // namespace perma_test
