#pragma once
// The other processes' open files as a batch of probes sees them: an import
// of thousands of chosen files asks about every one, and a look at /proc
// costs far more than the probe itself, so the batch looks once and answers
// each file from that look. It looks again when the user may have changed
// what is open: after every answer of the user (the batch waited on a
// person, who may have closed or opened files meanwhile), and when the batch
// renews its look on purpose.
//
// A look is older than the answers taken from it: a file another process
// opens after the look reads as free. A batch whose answers must still hold
// when it ends renews its look after its last answer and asks again about
// every file it kept (see CDocInterface::ImportFiles).
#include "ui/shell/secure_delete/open_file_probe.h"

#include <cstddef>
#include <optional>

namespace vc::shell {

class OpenFilesLook
{
public:
    // The current look, taken now when there is none.
    const OpenFilesSnapshot& Current()
    {
        if (!current_)
            current_ = OpenFilesSnapshot::Take();
        return *current_;
    }
    // The batch waited on the user: the next probe looks again.
    void UserAnswered()
    {
        ++answers_;
        current_.reset();
    }
    // The next probe looks again.
    void Renew() { current_.reset(); }
    // How often the batch has waited on the user so far.
    std::size_t UserAnswers() const { return answers_; }

private:
    std::optional<OpenFilesSnapshot> current_;
    std::size_t answers_ = 0;
};

} // namespace vc::shell
