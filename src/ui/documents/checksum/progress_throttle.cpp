/*
 * Drops block progress that follows too closely on the last block passed on.
 */
#include "ui/documents/checksum/progress_throttle.h"

#include "engine/foundation/utilities/vellumcrest_file_checksum.h"

bool ProgressThrottle::post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second)
{
    if (message != kChecksumProgressMessage) {
        // A new file: its first block shows at once.
        block_passed_ = false;
    } else if (static_cast<std::intptr_t>(first) != -1) {
        const TimePoint now = now_();
        // At 16 ms, blocks at 0, 10 and 20 ms pass, drop and pass; a drop still reports success.
        if (block_passed_ && now - last_block_ < interval_)
            return true;
        block_passed_ = true;
        last_block_ = now;
    }
    return to_.post_message(message, first, second);
}
