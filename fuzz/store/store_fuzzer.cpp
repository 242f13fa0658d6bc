// Drives the store with an operation sequence decoded from the input and checks every step
// against the reference: the stores made (data bytes in order, then the checksum), the value
// read, the image afterwards, the checksum drift, and that backup memory outside the image
// never changes. A power cut drops the stores after the k-th through the host tap.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backup_tap.h"
#include "first_difference.h"
#include "perma.h"
#include "perma_cases.h"
#include "perma_model.h"
#include "store_input.h"
#include "test_image.h"

namespace {

using namespace store_fuzz;
using perma_cases::kChecksumOffset;
using perma_cases::kImageSize;
using perma_model::Image;
using perma_model::Store;
using perma_test::kBackupSize;
using perma_test::kImageStart;

constexpr std::uint64_t kNoCut = UINT64_MAX;

const char* const kKindNames[] = {
    "WriteByte",  "WriteWord", "ReadWord",       "WriteSetting",  "ReadSetting",
    "WriteField", "ReadField", "UpdateChecksum", "WriteDefaults", "BadChecksum",
    "StrayByte",  "CutPower",  "Restart",
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == static_cast<std::size_t>(Kind::kCount),
              "one name per kind");

// The operation being checked, for the message of a failure.
int gOpIndex = -1;
Op gOp{};

[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...) {
    if (gOpIndex < 0) {
        std::fputs("after the last op: ", stderr);
    } else {
        std::fprintf(stderr, "op %d: %s which=%d where=%d value=%d: ", gOpIndex,
                     kKindNames[static_cast<int>(gOp.kind)], gOp.which, gOp.where, gOp.value);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

// Every store the store attempts during one operation; those past landLimit are lost.
struct TapLog {
    std::vector<Store> stores;
    std::uint64_t landLimit = kNoCut;
    bool Lands(std::size_t n) const { return n < landLimit; }
    bool AllLanded() const { return stores.size() <= landLimit; }
} gLog;

bool OnAccess(perma_host::BackupAccess access, int offset, std::uint8_t value) {
    const bool load = access == perma_host::BackupAccess::kLoad;
    if (offset < 0 || offset >= kImageSize) {
        Fail("%s at image offset %d, outside the image", load ? "load" : "store", offset);
    }
    if (load) {
        return true;
    }
    gLog.stores.push_back({offset, value});
    return gLog.Lands(gLog.stores.size() - 1);
}

// Backup memory outside the image holds this, and must still hold it at the end.
const std::vector<std::uint8_t>& OutsidePattern() {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> p(kBackupSize);
        for (int k = 0; k < kBackupSize; ++k) {
            p[k] = static_cast<std::uint8_t>(k * 151 + 89);
        }
        return p;
    }();
    return pattern;
}

// Recomputed from backup memory itself, apart from the reference.
int MemoryDrift() {
    const std::uint8_t* image = perma_test::Bytes();
    int sum = 0;
    for (int k = 0; k < kChecksumOffset; ++k) {
        sum += image[k];
    }
    return (image[kChecksumOffset] - sum) & 0xFF;
}

// The first byte in which the image differs from the reference, or -1.
int FirstDifference(const std::uint8_t* image, const Image& ref) {
    const std::size_t k = perma_fuzz::FirstDifference(image, ref.byte, kImageSize);
    return k < kImageSize ? static_cast<int>(k) : -1;
}

std::vector<Store> StoresOfWrite(const Image& ref, int offset, int width, int value) {
    const perma_model::WriteStores stores = ref.StoresOfWrite(offset, width, value);
    return std::vector<Store>(stores.at, stores.at + stores.count);
}

void ExpectStores(const std::vector<Store>& expected) {
    const std::vector<Store>& got = gLog.stores;
    for (std::size_t n = 0; n < got.size() || n < expected.size(); ++n) {
        if (n >= got.size()) {
            Fail("store %zu missing: expected %d := %d", n, expected[n].offset, expected[n].value);
        }
        if (n >= expected.size()) {
            Fail("unexpected store %zu: %d := %d", n, got[n].offset, got[n].value);
        }
        if (got[n] != expected[n]) {
            Fail("store %zu is %d := %d, expected %d := %d", n, got[n].offset, got[n].value,
                 expected[n].offset, expected[n].value);
        }
    }
}

void Land(Image& ref, std::size_t n) {
    if (gLog.Lands(n)) {
        ref.byte[gLog.stores[n].offset] = gLog.stores[n].value;
    }
}

// WriteDefaults: 909 plain zero stores in order, then checksum-keeping writes of one or two
// ascending data bytes, each followed by the checksum that keeps the drift of the moment.
// Applies what landed to the reference. A store after a power cut never happens on the
// device: the tap drops it, and its value (worked out for an image the lost stores did not
// leave) is no part of the behaviour. The reference's data sum is summed once, after the
// zeroing, and then moved by each store that lands: summing it again for each of the
// factory writes was most of the fuzzer's time.
void CheckDefaults(Image& ref) {
    const std::vector<Store>& got = gLog.stores;
    std::size_t n = 0;
    for (int k = 0; k < kImageSize; ++k, ++n) {
        if (n >= got.size() || got[n] != Store{k, 0}) {
            Fail("reset store %zu is not %d := 0", n, k);
        }
        Land(ref, n);
    }
    int dataSum = ref.DataSum();
    auto land = [&](std::size_t at) {
        if (gLog.Lands(at) && got[at].offset != kChecksumOffset) {
            dataSum += got[at].value - ref.byte[got[at].offset];
        }
        Land(ref, at);
    };
    while (n < got.size()) {
        const int drift = (ref.Checksum() - dataSum) & 0xFF;
        int intendedSum = dataSum;  // as if every data store of this write landed
        int width = 0;
        for (; n < got.size() && got[n].offset != kChecksumOffset; ++n, ++width) {
            if (width == 2 || (width == 1 && got[n].offset != got[n - 1].offset + 1)) {
                Fail("store %zu at %d is not part of a one- or two-byte write", n, got[n].offset);
            }
            intendedSum += got[n].value - ref.byte[got[n].offset];
            land(n);
        }
        if (width == 0 || n == got.size()) {
            Fail("store %zu: a checksum store without data, or data without a checksum", n);
        }
        const int checksum = (intendedSum + drift) & 0xFF;
        if (gLog.Lands(n) && got[n].value != checksum) {
            Fail("checksum store %zu is %d, expected %d", n, got[n].value, checksum);
        }
        land(n);
        ++n;
    }
    if (gLog.AllLanded()) {
        static const Image factory = Image::Factory();
        const int k = FirstDifference(ref.byte, factory);
        if (k >= 0) {
            Fail("factory image byte %d is %d, expected %d", k, ref.byte[k], factory.byte[k]);
        }
    }
}

const perma_cases::Setting& SettingOf(const Op& op) {
    return perma_cases::kSettings[op.which % perma_cases::kSettingCount];
}
const perma_cases::Field& FieldOf(const Op& op) {
    return perma_cases::kFields[op.which % perma_cases::kFieldCount];
}

class Session {
  public:
    explicit Session(const Header& h) : ref_(Image::From(InitialImage(h).data())), drift_(h.drift) {
        std::memcpy(perma_test::BackupBytes(), OutsidePattern().data(), kBackupSize);
        std::memcpy(perma_test::Bytes(), ref_.byte, kImageSize);
        Restart(h.filler);
        perma_host::gBackupTap = OnAccess;
    }
    ~Session() { perma_host::gBackupTap = nullptr; }

    void Run(const Op& op) {
        gLog.stores.clear();
        gLog.landLimit = cut_;
        cut_ = kNoCut;
        std::vector<Store> expected;
        bool checkStores = true;
        bool resetsDrift = false;
        bool read = false;
        int got = 0, want = 0;
        switch (op.kind) {
            case Kind::kWriteByte:
                expected = StoresOfWrite(ref_, op.where, 1, op.value);
                perma_.WriteByte(op.where, op.value);
                break;
            case Kind::kWriteWord:
                expected = StoresOfWrite(ref_, op.where, 2, op.value);
                perma_.WriteWord(op.where, op.value);
                break;
            case Kind::kReadWord:
                read = true;
                got = perma_.ReadWord(op.where);
                want = ref_.ReadBytes(op.where, 2);
                break;
            case Kind::kWriteSetting:
                expected = StoresOfWrite(ref_, SettingOf(op).offset, 1, op.value);
                SettingOf(op).write(perma_, op.value);
                break;
            case Kind::kReadSetting:
                read = true;
                got = SettingOf(op).read(perma_);
                want = ref_.ReadSetting(SettingOf(op));
                break;
            case Kind::kWriteField: {
                const perma_cases::Field& f = FieldOf(op);
                expected = StoresOfWrite(ref_, Image::FieldOffset(op.where, f), f.width, op.value);
                f.write(perma_, op.where, op.value);
                break;
            }
            case Kind::kReadField: {
                const perma_cases::Field& f = FieldOf(op);
                read = true;
                got = f.read(perma_, op.where);
                want = ref_.ReadBytes(Image::FieldOffset(op.where, f), f.width);
                break;
            }
            case Kind::kUpdateChecksum:
                expected.push_back({kChecksumOffset, static_cast<std::uint8_t>(ref_.DataSum())});
                resetsDrift = true;
                perma_.UpdateChecksum();
                break;
            case Kind::kWriteDefaults:
                checkStores = false;
                resetsDrift = true;
                perma_.WriteDefaults();
                CheckDefaults(ref_);
                break;
            case Kind::kBadChecksum:
                read = true;
                got = perma_.BadChecksum();
                want = ref_.Drift() != 0 ? 1 : 0;
                break;
            case Kind::kStrayByte: {
                const auto at = static_cast<std::uint32_t>(op.where) % kImageSize;
                perma_test::Bytes()[at] = static_cast<std::uint8_t>(op.value);
                ref_.byte[at] = static_cast<std::uint8_t>(op.value);
                drift_ = ref_.Drift();
                break;
            }
            case Kind::kCutPower:
                cut_ = static_cast<std::uint32_t>(op.where);
                break;
            case Kind::kRestart:
                Restart(static_cast<std::uint8_t>(op.value));
                break;
            case Kind::kCount:
                Fail("undecodable kind");
        }
        if (checkStores) {
            ExpectStores(expected);
            for (std::size_t n = 0; n < expected.size(); ++n) {
                Land(ref_, n);
            }
        }
        if (read && got != want) {
            Fail("read %d, expected %d", got, want);
        }
        const int k = FirstDifference(perma_test::Bytes(), ref_);
        if (k >= 0) {
            Fail("image byte %d is %d, expected %d", k, perma_test::Bytes()[k], ref_.byte[k]);
        }
        // A write cut short leaves whatever drift its landed stores make.
        if (!gLog.AllLanded()) {
            drift_ = ref_.Drift();
        } else if (resetsDrift) {
            drift_ = 0;
        }
        const int drift = MemoryDrift();
        if (drift != drift_) {
            Fail("checksum drift %d, expected %d", drift, drift_);
        }
    }

    void CheckOutside() const {
        const std::uint8_t* memory = perma_test::BackupBytes();
        const std::uint8_t* pattern = OutsidePattern().data();
        for (int k = 0; k < kBackupSize; ++k) {
            const bool inImage = k >= kImageStart && k < kImageStart + kImageSize;
            if (!inImage && memory[k] != pattern[k]) {
                Fail("backup memory byte 0x%04X outside the image changed", k);
            }
        }
    }

  private:
    // Random data bytes (none for a zero seed), the checksum off by the header's drift.
    static std::vector<std::uint8_t> InitialImage(const Header& h) {
        std::vector<std::uint8_t> image(kImageSize);
        perma_model::Rng rng{h.seed};  // a zero state stays zero
        int sum = 0;
        for (int k = 0; k < kChecksumOffset; ++k) {
            image[k] = static_cast<std::uint8_t>(rng.Next());
            sum += image[k];
        }
        image[kChecksumOffset] = static_cast<std::uint8_t>(sum + h.drift);
        return image;
    }

    void Restart(std::uint8_t filler) {
        perma_ = CPerma{};
        // Garbage in the member: nothing may depend on it.
        std::memset(static_cast<void*>(&perma_), filler, sizeof perma_);
    }

    Image ref_;
    CPerma perma_;
    int drift_;
    std::uint64_t cut_ = kNoCut;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    gOpIndex = -1;
    gOp = Op{};
    Session session(DecodeHeader(data));
    std::size_t ops = (size - kHeaderSize) / kOpSize;
    if (ops > kMaxOps) {
        ops = kMaxOps;
    }
    for (std::size_t n = 0; n < ops; ++n) {
        gOpIndex = static_cast<int>(n);
        gOp = DecodeOp(data + kHeaderSize + kOpSize * n);
        session.Run(gOp);
    }
    gOpIndex = -1;
    session.CheckOutside();
    return 0;
}
