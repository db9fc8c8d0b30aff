/*
 * Runs one secure wipe for a queued file, built afresh from the job's settings, and hands back its
 * code and message.
 */
#include "ui/shell/secure_delete/file_wiper.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/shell/secure_delete/secure_file_wipe.h"

namespace vc::shell {

namespace {

// The wipe needs an owner; a queue without a window still wipes.
class NoWindow final : public MessageTarget
{
public:
    bool post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override { return true; }
};

} // namespace

WipeResult SecureFileWiper::Wipe(const std::string& path, const WipeJob& job)
{
    static NoWindow no_window;
    MessageTarget* owner = job.progress_window != nullptr ? job.progress_window : &no_window;
    SecureFileWipe wipe(owner, job.passes, job.procedure, &job.generator, job.progress_window, job.abort);
    if (io_ != nullptr)
        wipe.SetIo(*io_);
    const int code = wipe.SecureDeleteFile(path);
    // The cast relies on WipeOutcome having the same numbers as SecureDeleteFile's codes: -5
    // becomes Failed, 0 Wiped.
    return {static_cast<WipeOutcome>(code), wipe.Message()};
}

} // namespace vc::shell
