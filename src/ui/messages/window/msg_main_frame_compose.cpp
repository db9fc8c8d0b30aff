// A compose window's checks: the recipients, the Send command's order of
// checks (locked session, recipients, key signing of untrusted recipients,
// subject) and the trust indicator.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/messages/compose/recipient_resolution.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace {

const QString kMsgInvalidRecipients = QStringLiteral("Invalid Recipients");
const QString kMsgNoRecipientText = QStringLiteral("You must specify at least one recipient");
// The trust level at which SignUntrustedKeys asks for signatures; UpdateTrustLevel shows the
// untrusted picture for the same value.
constexpr std::int32_t kMsgUntrusted = 1;

// The trust check, the signing dialog and the recipients dialog work on share lists, so the names
// are wrapped in one. The full permission is just a carrier: the code here reads back the names
// and ignores the permissions.
vellumcrest_object_share_list MsgFullShareList(const std::vector<std::string>& names)
{
    vellumcrest_object_share_list list;
    for (const std::string& name : names)
        list.set_full_share(name);
    return list;
}

} // namespace

// The focus moves to the field even when no balloon service is set, so the user is still led to
// the mistake.
void CMsgMainFrame::ShowBalloon(QWidget* field, const QString& title, const QString& text) const
{
    if (services_.show_balloon)
        services_.show_balloon(field, title, text);
    field->setFocus();
}

// Reads the field afresh on each call. True does not promise a recipient: callers that need one
// also test for an empty list.
bool CMsgMainFrame::ResolveRecipients(std::vector<std::string>& names, bool show_errors) const
{
    names = vc::messages::SplitRecipientText(bar_->Recipients()->text());
    // Without the expiry service, -1 is passed in place of a number of months.
    const std::int32_t months = services_.key_expiry_months ? services_.key_expiry_months() : -1;
    const std::optional<QString> error = vc::messages::FirstRecipientError(names, *info_->Users, months);
    if (!error)
        return true;
    // Nothing half checked leaves this method: one bad name among three empties the whole list.
    names.clear();
    if (show_errors)
        ShowBalloon(bar_->Recipients(), kMsgInvalidRecipients, *error);
    return false;
}

// Works on info_->Recipients, not on the field, so ValidateAndSend must store the resolved names
// first. On success that list may have been replaced by the one the dialog left.
bool CMsgMainFrame::SignUntrustedKeys()
{
    std::vector<std::string> names = PlainTexts(info_->Recipients);
    vellumcrest_object_share_list share_list = MsgFullShareList(names);
    if (info_->Users->get_share_list_trust_level(share_list) != kMsgUntrusted)
        return true;
    // The dialog adds the signatures made only when the user confirms, so a
    // cancelled attempt leaves the window's list as it was.
    const int result =
        services_.security.KeySigningOnDemand(*info_->Users, share_list, true, info_->KeySignings, this);
    if (result != vc::shell::kResultOk)
        return false;
    names.clear();
    // The loop has no step of its own: get_next_share moves index on, and a negative index ends
    // it.
    for (int index = share_list.get_first_share(); index >= 0;) {
        std::string name;
        std::int32_t permissions = 0;
        share_list.get_next_share(index, name, permissions);
        names.push_back(name);
    }
    // Removing every recipient there would send the message to nobody.
    if (names.empty()) {
        ShowBalloon(bar_->Recipients(), kMsgInvalidRecipients, kMsgNoRecipientText);
        return false;
    }
    info_->Recipients = WipedTexts(names);
    return true;
}

// Each check returns at the first failure, so later steps can rely on earlier ones and the user
// sees one complaint at a time. The subject and text enter the record only after all checks have
// passed.
void CMsgMainFrame::ValidateAndSend()
{
    if (sending_ || !IsComposeFrame())
        return;
    if (locked_) {
        services_.prompter.Prompt(
            this, QStringLiteral("You cannot send a message while your session is locked."),
            QStringLiteral("Vellumcrest - Message"), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    std::vector<std::string> names;
    if (!ResolveRecipients(names, true))
        return;
    if (names.empty()) {
        ShowBalloon(bar_->Recipients(), kMsgInvalidRecipients, kMsgNoRecipientText);
        return;
    }
    // Must come before SignUntrustedKeys, which reads this list and may shorten it.
    info_->Recipients = WipedTexts(names);
    if (!SignUntrustedKeys())
        return;
    info_->ReceiptRequested = bar_->Receipt()->isChecked();
    // A subject too long to show whole is shown cut and read-only: the one
    // sent is the whole subject as it came.
    const QString subject = OutsideText(*bar_->Subject(), subject_kept_);
    if (subject.isEmpty()) {
        // Signatures made above stay in the list for the next send.
        ShowBalloon(bar_->Subject(), QStringLiteral("Invalid Subject"),
                    QStringLiteral("You must enter a subject for the message"));
        return;
    }
    info_->Subject = subject.toStdString();
    info_->Text = body_->GetText().toStdString();
    // Declared before the wait cursor that uses it, so it is destroyed after it.
    OverrideCursorIndicator cursor;
    const WaitCursor wait(cursor);
    // Set before the controller is called, so the record is already marked when the send starts.
    info_->Sent = true;
    info_->Controller->MsgFrameSend(info_->FrameNumber);
}

// Errors stay silent here, as the indicator only reports. Names that fail the checks, or no names
// at all, show the untrusted picture with "Unknown"; otherwise level 2, for instance, shows the
// indirect picture and that level's name.
void CMsgMainFrame::UpdateTrustLevel()
{
    if (bar_ == nullptr || bar_->TrustIcon() == nullptr)
        return;
    std::vector<std::string> names;
    if (!ResolveRecipients(names, false) || names.empty()) {
        bar_->TrustIcon()->setPixmap(vc::users::TrustPixmap(kTrustImageUntrusted));
        bar_->TrustText()->setText(QStringLiteral("Unknown"));
        return;
    }
    const std::int32_t level = info_->Users->get_share_list_trust_level(MsgFullShareList(names));
    switch (level) {
    case 1:
        bar_->TrustIcon()->setPixmap(vc::users::TrustPixmap(kTrustImageUntrusted));
        break;
    case 2:
        bar_->TrustIcon()->setPixmap(vc::users::TrustPixmap(kTrustImageIndirect));
        break;
    case 3:
        bar_->TrustIcon()->setPixmap(vc::users::TrustPixmap(kTrustImageFull));
        break;
    default:
        break;
    }
    bar_->TrustText()->setText(QString::fromLatin1(vellumcrest_user::get_trust_level_name(level)));
}

void CMsgMainFrame::RecipientsDialog()
{
    if (!IsComposeFrame() || bar_ == nullptr)
        return;
    if (locked_) {
        services_.prompter.Prompt(
            this, QStringLiteral("You cannot view the share tree while your session is locked."),
            QStringLiteral("Vellumcrest - Message"), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    std::vector<std::string> names;
    // A wrong name gets its balloon and keeps the dialog closed, since the dialog starts from the
    // names already typed.
    if (!ResolveRecipients(names, true) || services_.account_dialogs == nullptr)
        return;
    vellumcrest_object_share_list share_list = MsgFullShareList(names);
    // Stands in for a record without share groups; static, so the reference stays valid throughout
    // the dialog.
    static const vellumcrest_share_groups kNoGroups;
    const vellumcrest_share_groups& groups = info_->ShareGroups != nullptr ? *info_->ShareGroups : kNoGroups;
    const QString separator_source = bar_->Recipients()->text();
    // The window can be deleted while the dialog is open. The guard turns null then, and must be
    // tested before destroyed_, which is a member.
    const QPointer<CMsgMainFrame> self(this);
    const int result = services_.account_dialogs->ShareList(
        QStringLiteral("Message - Recipients"), QStringLiteral("Select the recipients for this message:"),
        share_list, *info_->Users, groups, nullptr, -1, UserName());
    // Cancelled, or closed with the session (which may have ended the window).
    if (result != vc::shell::kResultOk || self == nullptr || destroyed_)
        return;
    QStringList chosen;
    for (int index = share_list.get_first_share(); index >= 0;) {
        std::string name;
        std::int32_t permissions = 0;
        share_list.get_next_share(index, name, permissions);
        chosen.append(QString::fromStdString(name));
    }
    // Keeps the user's style: "a, b" is joined again with commas, while "a; b" or a single name
    // gets semicolons.
    const QString separator =
        separator_source.contains(QLatin1Char(',')) ? QStringLiteral(", ") : QStringLiteral("; ");
    // Replaces the whole field, so recipients removed in the dialog disappear from it too.
    bar_->Recipients()->setText(chosen.join(separator));
    UpdateTrustLevel();
}
