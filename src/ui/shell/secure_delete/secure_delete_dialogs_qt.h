#pragma once
// The secure-delete dialogs. Both are registered pop-ups while they are
// shown (a PopupRegistry must be installed), so the end of a session closes
// them with -2.
//
// The flush dialog waits at a session's end for the secure-delete queue to
// run empty. For its first second it runs modally off the screen, so a
// flush that ends sooner never shows; then it shows how many files are left
// and how far the current one is. It ends when the main window reports the queue empty
// (End), or by "Skip" where the office lets users skip the wait (otherwise
// the button is hidden and the user cannot close it); it always answers 2.
// The confirmation lists the paths in one column "Text" under its text and
// answers 0 ("&Yes") or 1 ("&No", Escape), or, without the yes/no flag, only
// 1 ("OK"); a session's end answers -2. A path longer than the list is wide
// shows elided in its middle, whole in its tool tip.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <QTimer>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace vc::shell {

inline constexpr int kIdSecureDeleteRemaining = 1519;
inline constexpr int kIdSecureDeleteProgress = 1077;
inline constexpr int kIdSecureDeleteText = 1233;
inline constexpr int kIdSecureDeleteSecondText = 1234;
inline constexpr int kIdSecureDeleteList = 1244;

// The flush dialog lives as long as the session but is listed as a pop-up
// only while it is shown: a listed pop-up holds off the idle lockout and the
// hand-over of packages from other clients.
class SecureDeleteFlushDialogBox final : public Dialog, public SecureDeleteFlushDialog
{
    Q_OBJECT

public:
    static constexpr int kShowAfterMilliseconds = 1000;

    SecureDeleteFlushDialogBox(bool skip_allowed, QWidget* main_window);

    // False, and only the position kept, before the dialog first opened.
    bool UpdateProgress(int files_remaining, int per_mille) override;
    void SetFinished() override { flushed_ = true; }
    bool IsFinished() const override { return flushed_; }
    // From the start of Run to its end, shown or not yet.
    bool IsOpen() const override { return running_; }
    // A dialog whose queue already ran empty ends at once with kIdCancel.
    int Run() override;
    void End(int result) override { EndDialog(result); }
    // Whether the dialog has come on the screen since it was made.
    bool WasShown() const { return shown_; }

    void done(int result) override;

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    void ShowNow();

    bool skip_allowed_;
    bool shown_ = false;
    QProgressBar* progress_;
    int position_ = 0;
    bool flushed_ = false;
    bool initialised_ = false;
    bool running_ = false;
    QLabel* remaining_;
    QPushButton* skip_;
    QTimer show_timer_;
    std::optional<RegisteredDialog> registration_;
};

class SecureDeleteListBoxDlg final : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // An empty second text is not shown.
    SecureDeleteListBoxDlg(QWidget* main_window, const QString& title, const QString& text,
                           const QString& second_text, const QStringList& paths, bool yes_no);

    static constexpr int kYes = 0;
    static constexpr int kNo = 1;

protected:
    void OnCancel() override { EndDialog(kNo); }
};

class QtSecureDeleteDialogs final : public SecureDeleteDialogs
{
public:
    explicit QtSecureDeleteDialogs(QWidget* main_window) : main_window_(main_window) {}

    std::unique_ptr<SecureDeleteFlushDialog> MakeFlushDialog(bool skip_allowed) override;
    int ConfirmPaths(const QString& title, const QString& text, const QString& second_text,
                     const QStringList& paths, bool flag) override;

private:
    QWidget* main_window_;
};

} // namespace vc::shell
