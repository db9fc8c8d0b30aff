#pragma once
// Keeps every program start instead of starting anything: each as the
// program followed by its arguments. Answers that the start succeeded unless
// told to fail.
#include "ui/components/shell/process_launcher.h"

#include <vector>

namespace vc::test {

class ProcessRecorder : public ProcessLauncher
{
public:
    bool StartDetached(const QString& program, const QStringList& arguments, QString* reason) override
    {
        started_.push_back(QStringList{program} + arguments);
        if (!starts_ && reason != nullptr)
            *reason = QStringLiteral("the recorder refused the start");
        return starts_;
    }
    // From now on every start fails.
    void FailStarts() { starts_ = false; }
    const std::vector<QStringList>& started() const { return started_; }

private:
    bool starts_ = true;
    std::vector<QStringList> started_;
};

} // namespace vc::test
