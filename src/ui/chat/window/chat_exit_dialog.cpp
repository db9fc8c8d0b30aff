/*
 * Builds the exit question as a label above one row of four buttons. Save, discard and cancel each
 * end the dialog with the result that CChatFrame::Close reads from DoModal.
 */
#include "ui/chat/window/chat_exit_dialog.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChatExitDialog::ChatExitDialog(QWidget* parent, Prompter* prompter) : Dialog(parent)
{
    setWindowTitle(QStringLiteral("Vellumcrest - Exit Chat"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Exit this chat and save a log file?"), this));
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Exit and Save"), this);
    auto* discard = new QPushButton(QStringLiteral("E&xit Without Saving"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    // Enter picks saving, so a hurried key press keeps the transcript.
    save->setDefault(true);
    for (QPushButton* button : {save, discard, cancel, help})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    // Both exits end the chat, but with this result Close passes false to CloseChat, so no save is
    // requested.
    connect(discard, &QPushButton::clicked, this, [this] { EndDialog(kExitWithoutSaving); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    ConnectHelpButton(*help, prompter, HelpTopic::Chat);
}
