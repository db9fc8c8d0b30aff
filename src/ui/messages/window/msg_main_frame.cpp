#include "ui/messages/window/msg_main_frame.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/compose/recipient_resolution.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr const char* kGetComposeMsgInfo = "CMsgMainFrame::GetComposeMsgInfo";
const QString kInvalidRecipients = QStringLiteral("Invalid Recipients");
const QString kNoRecipientText = QStringLiteral("You must specify at least one recipient");
constexpr std::int32_t kUntrusted = 1;

vellumcrest_object_share_list FullShareList(const std::vector<std::string>& names)
{
    vellumcrest_object_share_list list;
    for (const std::string& name : names)
        list.set_full_share(name);
    return list;
}

QString JoinedRecipients(const WipedTextList& recipients)
{
    QStringList names;
    for (const WipedText& name : recipients)
        names.append(QString::fromStdString(name.str()));
    return names.join(QStringLiteral("; "));
}

} // namespace

CMsgMainFrame::CMsgMainFrame(std::unique_ptr<MsgFrameInfo> info, ComposeServices& services)
    : QWidget(nullptr, Qt::Window), info_(std::move(info)), services_(services)
{
    if (info_ == nullptr)
        FatalErrorWithText(__FILE__, "CMsgMainFrame::CMsgMainFrame", __LINE__, "null pointer");
}

CMsgMainFrame::~CMsgMainFrame() = default;

bool CMsgMainFrame::MyLoadFrame()
{
    const bool compose = IsComposeFrame();
    bar_ = new CMsgDlgBar(compose, this);
    body_ = new CMsgChildView(this);
    body_->Create(info_->Spelling,
                  compose && services_.spell_check_messages && services_.spell_check_messages());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(body_, 1);
    bar_->setFixedHeight(bar_->sizeHint().height());
    body_->SetText(QString::fromStdString(info_->Text.str()));
    if (compose) {
        CRecipientEdit* const recipients = bar_->Recipients();
        recipients->SetCompletion(
            {info_->Users.get(), services_.complete_recipient_names, services_.key_expiry_months});
        recipients->setText(JoinedRecipients(info_->Recipients));
        recipients->SetChangeHandler([this] { UpdateTrustLevel(); });
        bar_->Subject()->setText(QString::fromStdString(info_->Subject.str()));
        bar_->Receipt()->setChecked(info_->ReceiptRequested);
        UpdateTrustLevel();
        setWindowTitle(QStringLiteral("Vellumcrest - New Message"));
    } else {
        body_->SetReadOnly(true);
        setWindowTitle(QStringLiteral("Vellumcrest - View Message"));
    }
    resize(640, 480);
    return true;
}

void CMsgMainFrame::ShowFirstTime()
{
    show();
    repaint();
}

bool CMsgMainFrame::HasContent() const
{
    if (!IsComposeFrame() || bar_ == nullptr)
        return false;
    return !bar_->Subject()->text().isEmpty() || !body_->GetText().isEmpty();
}

void CMsgMainFrame::GetComposeMsgInfo(ComposeMsgInfo& info) const
{
    if (!IsComposeFrame())
        FatalErrorWithText(__FILE__, kGetComposeMsgInfo, __LINE__, "not a compose frame");
    std::vector<std::string> names;
    if (bar_ != nullptr)
        ResolveRecipients(names, false);
    info.Set(info_->Kind, bar_ != nullptr ? bar_->Subject()->text().toStdString() : info_->Subject.str(),
             info_->SourceMessageId, bar_ != nullptr ? bar_->Receipt()->isChecked() : info_->ReceiptRequested,
             names, body_ != nullptr ? body_->GetText().toStdString() : info_->Text.str(),
             info_->ReferenceChain);
}

void CMsgMainFrame::SetLockout(bool locked_out)
{
    locked_ = locked_out;
    UpdateBarLock();
}

void CMsgMainFrame::UpdateBarLock()
{
    if (bar_ != nullptr)
        bar_->SetLocked(locked_ || sending_);
}

void CMsgMainFrame::SetSending(bool sending)
{
    sending_ = sending;
    UpdateBarLock();
    if (body_ != nullptr) {
        body_->SetReadOnly(sending || !IsComposeFrame());
        body_->setEnabled(!sending);
    }
    setWindowTitle(sending ? QStringLiteral("Sending Vellumcrest Message...")
                           : QStringLiteral("Vellumcrest - New Message"));
}

void CMsgMainFrame::DestroyFrame()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (info_->Controller != nullptr)
        info_->Controller->ForgetFrame(info_->FrameNumber);
    hide();
    deleteLater();
}

void CMsgMainFrame::closeEvent(QCloseEvent* event)
{
    // The window's actions are queued: it waits for their answer.
    if (sending_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void CMsgMainFrame::ShowBalloon(QWidget* field, const QString& title, const QString& text) const
{
    if (services_.show_balloon)
        services_.show_balloon(field, title, text);
    field->setFocus();
}

bool CMsgMainFrame::ResolveRecipients(std::vector<std::string>& names, bool show_errors) const
{
    names = vc::messages::SplitRecipientText(bar_->Recipients()->text());
    const std::int32_t months = services_.key_expiry_months ? services_.key_expiry_months() : -1;
    const std::optional<QString> error = vc::messages::FirstRecipientError(names, *info_->Users, months);
    if (!error)
        return true;
    names.clear();
    if (show_errors)
        ShowBalloon(bar_->Recipients(), kInvalidRecipients, *error);
    return false;
}

bool CMsgMainFrame::SignUntrustedKeys()
{
    std::vector<std::string> names = PlainTexts(info_->Recipients);
    vellumcrest_object_share_list share_list = FullShareList(names);
    if (info_->Users->get_share_list_trust_level(share_list) != kUntrusted)
        return true;
    // The dialog adds the signatures made only when the user confirms, so a
    // cancelled attempt leaves the window's list as it was.
    const int result =
        services_.security.KeySigningOnDemand(*info_->Users, share_list, true, info_->KeySignings, this);
    if (result != vc::shell::kResultOk)
        return false;
    names.clear();
    for (int index = share_list.get_first_share(); index >= 0;) {
        std::string name;
        std::int32_t permissions = 0;
        share_list.get_next_share(index, name, permissions);
        names.push_back(name);
    }
    // Removing every recipient there would send the message to nobody.
    if (names.empty()) {
        ShowBalloon(bar_->Recipients(), kInvalidRecipients, kNoRecipientText);
        return false;
    }
    info_->Recipients = WipedTexts(names);
    return true;
}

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
        ShowBalloon(bar_->Recipients(), kInvalidRecipients, kNoRecipientText);
        return;
    }
    info_->Recipients = WipedTexts(names);
    if (!SignUntrustedKeys())
        return;
    info_->ReceiptRequested = bar_->Receipt()->isChecked();
    const QString subject = bar_->Subject()->text();
    if (subject.isEmpty()) {
        // Signatures made above stay in the list for the next send.
        ShowBalloon(bar_->Subject(), QStringLiteral("Invalid Subject"),
                    QStringLiteral("You must enter a subject for the message"));
        return;
    }
    info_->Subject = subject.toStdString();
    info_->Text = body_->GetText().toStdString();
    OverrideCursorIndicator cursor;
    const WaitCursor wait(cursor);
    info_->Sent = true;
    info_->Controller->MsgFrameSend(info_->FrameNumber);
}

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
    const std::int32_t level = info_->Users->get_share_list_trust_level(FullShareList(names));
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

ComposeFrameFactory MakeMsgMainFrameFactory(ComposeServices& services)
{
    return [&services](std::unique_ptr<MsgFrameInfo> info) -> std::unique_ptr<MsgComposeFrame> {
        return std::make_unique<CMsgMainFrame>(std::move(info), services);
    };
}
