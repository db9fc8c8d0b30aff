#pragma once
// What the messages controller's system messages and archive use of the
// program besides its common ports: the key signing asked for before a
// receipt or request goes to an untrusted user, the temporary folder of an
// archive and its secure deletion, the file system it is written through,
// the application that opens a print, and the archive's choice of messages.
// Every entry may be left empty: the controller then refuses what needs it
// (with a trace-log line), as the program does before the piece is composed.
#include <QString>

#include <cstdint>
#include <functional>

class NativeAppLauncher;
struct EMAIL_NOTIFICATION_PARAMS;
struct ObjectAuditContext;
class QWidget;

namespace vc::platform {
class FileSystem;
}

namespace vc::shell {
class SecurityDialogs;
}

namespace vc::messages {
struct MessageSearchCriteria;
struct MsgSearchOutcome;
} // namespace vc::messages

struct MsgSystemPorts
{
    // Key signing on demand; none: an untrusted recipient is refused.
    vc::shell::SecurityDialogs* security = nullptr;
    // A new, uniquely named temporary folder ending in "/", or empty after
    // its message box (LocalFolders::MakeUniqueTempSubdir).
    std::function<QString()> make_unique_temp_subdir;
    // Securely deletes the file without asking (LocalFolders::SecureDeleteFile).
    std::function<bool(const QString& path)> secure_delete_file;
    // The file system the archive is written through; none: the real one.
    vc::platform::FileSystem* files = nullptr;
    // The application that opens a print; none: the desktop's.
    NativeAppLauncher* launcher = nullptr;
    // The archive's choice of messages: 1399 the selected ones, 1174 all of
    // them, anything else ends the archive. None: the archive prompt.
    std::function<int(QWidget* parent, bool has_selection)> archive_choice;
    // The Flag dialog with the proposal: 1200 Set Flag (flag and note then
    // hold the choice), 1241 Clear Flag, anything else cancelled. None:
    // MessageFlagDialog.
    std::function<int(QWidget* parent, std::uint32_t& flag, QString& note, bool mixed, bool read_only)>
        flag_dialog = {};
    // The mark-for-deletion question: 1 Yes. None: MarkHiddenMsgConfirmDialog.
    std::function<int(QWidget* parent)> mark_hidden_confirm = {};
    // The e-mail notification wizard; none: the command does nothing.
    std::function<int(EMAIL_NOTIFICATION_PARAMS& params, QWidget* parent)> email_wizard = {};
    // The audit of one message; none: CObjectAuditDlg.
    std::function<void(ObjectAuditContext& context)> object_audit = {};
    // The message search; none: RunMessageSearch with its progress dialog.
    // True when it ran to its end.
    std::function<bool(const vc::messages::MessageSearchCriteria& criteria,
                       vc::messages::MsgSearchOutcome& outcome)>
        run_search = {};
};
