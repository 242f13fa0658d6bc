#include "stand_in_core.h"

#include <algorithm>

#include "backup_memory_host.h"
#include "perma.h"

namespace stand_in {

Reply Call(const std::vector<std::uint8_t>& file, const std::vector<std::string>& args) {
    Reply reply;
    if (file.size() != CPerma::kImageSize || args.empty() || args[0] != "check") {
        reply.status = 2;
        reply.err = "stand-in: only check of a 909-byte image\n";
        return reply;
    }
    std::copy(file.begin(), file.end(), gBackupMemory + perma_host::kBackupImageStart);
    reply.status = CPerma().BadChecksum();
    reply.out = reply.status ? "bad\n" : "ok\n";
    return reply;
}

}  // namespace stand_in
