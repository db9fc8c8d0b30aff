#pragma once
// The secure-delete dialogs the application shell uses: the progress dialog
// of the secure-delete queue, made when a session starts, and the list
// confirmation of the local folders.
#include <QString>
#include <QStringList>

#include <memory>

namespace vc::shell {

class SecureDeleteFlushDialog
{
public:
    virtual ~SecureDeleteFlushDialog() = default;

    // True when the caller should also move the main window's progress bar.
    virtual bool UpdateProgress(int files_remaining, int per_mille) = 0;
    virtual void SetFinished() = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsOpen() const = 0;
    // Modal until the queue is empty or the user skips; kResultKilled when
    // the pop-up registry closed it.
    virtual int Run() = 0;
    // Ends an open dialog with the result.
    virtual void End(int result) = 0;
};

class SecureDeleteDialogs
{
public:
    virtual ~SecureDeleteDialogs() = default;

    virtual std::unique_ptr<SecureDeleteFlushDialog> MakeFlushDialog(bool skip_allowed) = 0;
    // 0 for "Yes", 1 for "No" or "OK", -2 when the session ended under it.
    virtual int ConfirmPaths(const QString& title, const QString& text, const QString& second_text,
                             const QStringList& paths, bool flag) = 0;
};

} // namespace vc::shell
