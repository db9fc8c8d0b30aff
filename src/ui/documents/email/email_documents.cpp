// E-mail...: clear copies of documents handed to the desktop's mail program
// as attachments of a new message. The mail program takes the message and
// returns while its compose window is still open, so the copies are wiped
// only once the user says the message is sent or discarded (or at once when
// the session ends under that box). The program is started with an argument
// vector, never through a shell.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/folder_files.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/email/document_mail.h"
#include "ui/messages/mail/email_transport.h"
#include "ui/messages/mail/mail_launcher.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

#include <QDir>

namespace {

constexpr int kEmailCode = 59;

const char* const kSmtpQuestion = "Your email transport protocol is currently set to SMTP.\n"
                                  "This email must be sent using MAPI.\n\nDo you wish to continue?";
const char* const kNoMailProgram = "No e-mail program is available.\n\nThis email cannot be sent.";
const char* const kAttachedNotice =
    "The documents are attached to a new message in your e-mail program.\n\n"
    "Click OK once you have sent or discarded it: their clear copies will then be securely deleted.";
const char* const kCreateFailed = "Error creating email.";

QStringList FilesBelow(const QString& folder)
{
    std::vector<std::string> listed;
    GetFolderFiles(folder.toStdString(), true, listed);
    QStringList files;
    for (const std::string& file : listed)
        files.append(QString::fromStdString(file));
    return files;
}

} // namespace

bool CDocInterface::EmailDocumentsCommand()
{
    if (state_ == nullptr || IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kEmailCode, ids))
        return false;
    return EmailDocuments(ids);
}

bool CDocInterface::EmailDocuments(const std::vector<std::int64_t>& ids)
{
    if (state_ == nullptr || ids.empty())
        return false;
    const vc::mail::EmailTransport transport = vc::mail::ReadEmailTransport(
        ports_.central.GetUserOptions().Local().email_transport, "CDocInterface::EmailDocuments");
    if (transport == vc::mail::EmailTransport::kSmtp &&
        Ask(QString::fromLatin1(kSmtpQuestion), PromptIcon::Question, PromptButtons::YesNo) !=
            PromptAnswer::Yes)
        return false;
    if (!IsSessionUp())
        return false;

    QString folder;
    QStringList files;
    {
        const WaitCursor wait(ports_.waits);
        folder = ports_.folders.MakeUniqueTempSubdir();
        if (folder.isEmpty())
            return false;
        bool written = false;
        const bool queued = ExportDocuments(ids, nullptr, folder, &written, ExportMode::Email);
        if (queued || !written) {
            // Nothing waits for this folder: the step after the downloads makes its own.
            QDir().rmdir(folder);
            return queued;
        }
        files = FilesBelow(folder);
    }
    if (files.isEmpty())
        return false;
    // The copies are on disk from here on: every way out wipes them.
    if (!IsSessionUp()) {
        ports_.folders.DeleteFilesSecurely(files, false);
        return false;
    }
    ports_.central.DoWarning(kWarningEmail, ports_.dialog_parent);

    if (ports_.mail == nullptr || !ports_.mail->Launcher().IsAvailable()) {
        Ask(QString::fromLatin1(kNoMailProgram), PromptIcon::Warning, PromptButtons::Ok);
        LogMessage("CDocInterface::EmailDocuments - no e-mail program is available.");
        ports_.folders.DeleteFilesSecurely(files, false);
        return false;
    }
    vc::mail::MailLaunch mail;
    mail.attachments = files;
    ports_.frame.ShowStatusMessage(QStringLiteral("Launching email..."), {});
    const vc::Status launched = ports_.mail->Launcher().Launch(mail);
    if (launched.is_ok()) {
        ports_.frame.ShowStatusMessage(QStringLiteral("Email sent"), {});
        // Answered, or killed by the session's end: either way the copies go now.
        Ask(QString::fromLatin1(kAttachedNotice), PromptIcon::Information, PromptButtons::Ok);
    } else {
        ports_.frame.ShowStatusMessage(QStringLiteral("Error creating email"), {});
        Ask(QString::fromLatin1(kCreateFailed), PromptIcon::Error, PromptButtons::Ok);
        LogMessageFormat("CDocInterface::EmailDocuments - the mail program failed (%s)",
                         launched.reason().c_str());
    }
    ports_.folders.DeleteFilesSecurely(files, false);
    return false;
}
