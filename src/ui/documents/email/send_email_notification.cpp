// Send Email Notification...: every user who shares any of the selected
// documents is offered to the notification wizard, and exactly those who
// share all of them keep the on-every-share-list flag, which the wizard's
// warning about documents a recipient cannot see reads. Names, full names
// and addresses from the users' records go to the wizard unchanged: the
// wizard and the mail layer check them.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/email/document_mail.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <memory>
#include <set>

namespace {

constexpr int kSendEmailNotificationCode = 42;
constexpr std::uint32_t kHeaderAndShareList =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareList;

const char* const kNoLongerExists = "One of the selected documents no longer exists.";
const char* const kNotShared = "None of the selected documents are shared with other users.";

} // namespace

bool CDocInterface::SendEmailNotification()
{
    if (state_ == nullptr || IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kSendEmailNotificationCode, ids))
        return false;

    EMAIL_NOTIFICATION_PARAMS params(&ports_.central, EMAIL_NOTIFICATION_PARAMS::kDocuments, {}, {});
    QStringList left_out;
    {
        const WaitCursor wait(ports_.waits);
        const std::string current_user = GetCurrentUserName().toStdString();
        std::set<std::string> collected;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            // A document that came without its header or share list is as
            // good as gone for this command (it stays in the filters).
            const bool read =
                FetchObjectInfo(info, true, id, kHeaderAndShareList) && info.has(kHeaderAndShareList);
            const auto* document =
                read ? dynamic_cast<const VellumcrestDocument*>(info.get_header_object()) : nullptr;
            if (document == nullptr) {
                Ask(QString::fromLatin1(kNoLongerExists), PromptIcon::None, PromptButtons::Ok);
                return false;
            }
            const vellumcrest_object_share_list& shares = info.get_share_list();
            if (shares.get_share_count() < 2)
                continue;
            params.ItemNames.append(QString::fromStdString(document->GetDocumentName()));
            params.ItemPaths.append(QString::fromStdString(document->GetFullPathText("\\")));
            for (const std::unique_ptr<EMAIL_NOTIFICATION_PARAMS::RECIP>& recipient : params.Recipients)
                if (!shares.contains(recipient->UserName.toStdString()))
                    recipient->OnEveryShareList = false;
            // A user first met on a later document is missing from an earlier one.
            const bool first_document = params.ItemNames.size() == 1;
            for (int index = shares.get_first_share(); index != -1;) {
                std::string name;
                std::int32_t permissions = 0;
                shares.get_next_share(index, name, permissions);
                if (name == current_user || !collected.insert(name).second)
                    continue;
                // A share list may name a user the engine no longer has (one
                // removed from the office since): the others are still told.
                std::unique_ptr<vellumcrest_user> user;
                if (!ports_.engine.get_local_user_info(name, user) || user == nullptr) {
                    LogMessage("CDocInterface::SendEmailNotification - a user of the share list is not known "
                               "here; left out");
                    left_out.append(ShownOutsideName(name));
                    continue;
                }
                params.AddRecipient(QString::fromStdString(name),
                                    QString::fromStdString(user->get_full_name()),
                                    QString::fromStdString(user->get_email()), first_document);
            }
        }
    }
    if (!left_out.isEmpty())
        Ask(UsersLeftOutNotice(left_out), PromptIcon::Information, PromptButtons::Ok);
    if (params.ItemNames.isEmpty() || params.Recipients.empty()) {
        Ask(QString::fromLatin1(kNotShared), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    // The program always gives the documents their mail; without it there
    // is no wizard to send with.
    if (ports_.mail == nullptr) {
        LogMessage("CDocInterface::SendEmailNotification - no mail");
        return false;
    }
    ports_.mail->RunNotificationWizard(params, ports_.dialog_parent);
    return false;
}
