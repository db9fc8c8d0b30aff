/*
 * Builds the window the two version dialogs share and runs its Update Now button. The constructor
 * lays out empty value labels that are found again by control id. A derived dialog then calls
 * ReadServerInfo, which keeps the engine's answer in server_, and after it FillControls, which
 * writes that answer into the labels. OnOK takes the link from the same server_ and lets the
 * result of OpenUpdateLocation decide whether the dialog ends, stays quietly or reports an error.
 */
#include "ui/shell/dialogs/version_dialog_base.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/beeper.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/shell/dialogs/client_version.h"
#include "ui/shell/dialogs/update_location.h"
#include "ui/shell/ports/engine_port.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static is built at first use and lives until the program ends, so the raw
// pointer each dialog keeps to it stays valid. ProgramBeeper works the same way.
Prompter& VersionDialogPrompter()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

Beeper& ProgramBeeper()
{
    static SystemBeeper beeper;
    return beeper;
}

// The office's text as the dialog shows it: bounded, for these dialogs open
// by themselves (at login, at a refused version) and a comment as long as a
// message would hold the window while the label lays it out.
QString VersionDialogTextOf(const std::string& text)
{
    return ShownOutsideText(QString::fromStdString(text));
}

} // namespace

VersionDialogBase::VersionDialogBase(vc::shell::EnginePort& engine, QWidget* parent, const QString& title,
                                     const QString& text, const QString& cancel_text)
    : Dialog(parent), engine_(engine), prompter_(&VersionDialogPrompter()), beeper_(&ProgramBeeper()),
      opener_(&DefaultLinkOpener()), buttons_(new QHBoxLayout), cancel_(new QPushButton(cancel_text, this))
{
    setWindowTitle(title);

    auto* message = new QLabel(text, this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    auto* server_group = new QGroupBox(tr("Server Version Information"), this);
    auto* server_form = new QFormLayout(server_group);
    server_form->addRow(tr("Protocol Version:"), AddValue(kIdServerProtocol));
    server_form->addRow(tr("Minimum Client Version:"), AddValue(kIdServerMinimumVersion));
    server_form->addRow(tr("Latest Client Version:"), AddValue(kIdServerLatestVersion));
    QLabel* comment = AddValue(kIdLatestClientComment);
    comment->setWordWrap(true);
    server_form->addRow(tr("Latest Client Comment:"), comment);

    auto* client_group = new QGroupBox(tr("Current Client Version Information"), this);
    auto* client_form = new QFormLayout(client_group);
    client_form->addRow(tr("Client Version:"), AddValue(kIdClientVersion));
    client_form->addRow(tr("Protocol Version:"), AddValue(kIdClientProtocol));
    client_form->addRow(tr("Minimum Client Version:"), AddValue(kIdClientMinimumVersion));

    auto* update = new QPushButton(tr("Update Now"), this);
    SetControlId(update, kIdOk);
    // Enter therefore presses Update Now.
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, [this] { OnOK(); });
    SetControlId(cancel_, kIdCancel);
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = new QPushButton(tr("Help"), this);
    SetControlId(help, kIdDialogHelp);
    ConnectHelpButton(*help, nullptr, HelpTopic::Connecting);

    buttons_->addWidget(update);
    buttons_->addStretch();
    buttons_->addWidget(cancel_);
    buttons_->addWidget(help);

    auto* column = new QVBoxLayout(this);
    column->addWidget(message);
    column->addWidget(server_group);
    column->addWidget(client_group);
    column->addLayout(buttons_);
}

QLabel* VersionDialogBase::AddValue(int id)
{
    auto* value = new QLabel(this);
    // The values are the office's, the comment its own words: shown as
    // written, for markup there could read any file it names as an image
    // (a pipe that never ends, a device without end) and dress the dialog.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The id is the sole link between this label and FillControls, as no pointer is kept. An id
    // that differs between the two leaves the row empty without any error.
    SetControlId(value, id);
    return value;
}

// Swaps pointers and nothing else, so the next click on Update Now uses the new services.
void VersionDialogBase::SetServices(Prompter& prompter, Beeper& beeper, LinkOpener& opener)
{
    prompter_ = &prompter;
    beeper_ = &beeper;
    opener_ = &opener;
}

void VersionDialogBase::AddButton(QPushButton* button)
{
    // Inserting at Cancel's index puts the button directly before it. The row starts as Update Now
    // 0, stretch 1, Cancel 2, Help 3; a new button takes 2 and Cancel moves to 3. Several added
    // buttons keep the order of their calls.
    buttons_->insertWidget(buttons_->indexOf(cancel_), button);
}

void VersionDialogBase::ReadServerInfo()
{
    std::string server_text;
    // Filled as a local first, so a call that fails after writing some outputs leaves server_
    // untouched. server_text is required by the call but not kept.
    ServerVersionInfo info;
    if (engine_.get_server_info(info.protocol_version, info.minimum_client_version,
                                info.latest_client_version, info.latest_client_comment,
                                info.client_update_link, server_text))
        server_ = std::move(info);
}

// May run without a successful read: the server rows then show what the formatters make of -1, and
// an empty comment.
void VersionDialogBase::FillControls()
{
    // A control that is not found, or is no label, is skipped.
    const auto set = [this](int id, const QString& text) {
        if (auto* label = qobject_cast<QLabel*>(FindControl(this, id)))
            label->setText(text);
    };
    set(kIdServerProtocol, FormatProtocolVersion(server_.protocol_version));
    set(kIdServerMinimumVersion, FormatClientVersion(server_.minimum_client_version));
    set(kIdServerLatestVersion, FormatClientVersion(server_.latest_client_version));
    set(kIdLatestClientComment, VersionDialogTextOf(server_.latest_client_comment));
    set(kIdClientProtocol, FormatProtocolVersion(kClientProtocolVersion));
    set(kIdClientVersion, FormatClientVersion(kClientVersion));
    set(kIdClientMinimumVersion, FormatClientVersion(kClientVersion));
}

void VersionDialogBase::OnOK()
{
    // Whole, never cut: the question shows the exact address that opens, and
    // the link check refuses one too long to show before anything is asked.
    const QString location = QString::fromStdString(server_.client_update_link);
    const int result = OpenUpdateLocation(this, location, *prompter_, *opener_);
    if (OpenLinkSucceeded(result)) {
        EndDialog(kIdOk);
        return;
    }
    // Tested before the beep, because a No is not a success either and would otherwise end in the
    // error box.
    if (result == kOpenLinkDeclined)
        return;
    beeper_->Beep();
    ShowOpenLinkError(this, result, location, *prompter_);
}
