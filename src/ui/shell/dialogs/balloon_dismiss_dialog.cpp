/*
 * Asks a question with two answers and a help button, wired so that the button that stops the
 * balloons ends through OnOK and the one that keeps them ends through OnCancel. The constructor
 * lays out the controls and leaves the question label empty; OnInitDialog fills it from the stored
 * description when the dialog opens. The answer leaves as the dialog's result, and nothing is
 * saved here.
 */
#include "ui/shell/dialogs/balloon_dismiss_dialog.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/shell/dialogs/version_dialog_base.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BalloonDismissDialog::BalloonDismissDialog(QWidget* main_window, const QString& description)
    : Dialog(main_window), RegisteredDialog(this, true), description_(description),
      question_(new QLabel(this))
{
    setWindowTitle(tr("Vellumcrest - Notification Balloons"));
    question_->setWordWrap(true);
    SetControlId(question_, kIdBalloonQuestion);
    auto* second_line = new QLabel(tr("Do you wish to continue displaying this type of balloon?"), this);

    auto* hide = new QPushButton(tr("&Don't Display Balloons"), this);
    SetControlId(hide, kIdOk);
    connect(hide, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* display = new QPushButton(tr("Display &Balloons"), this);
    SetControlId(display, kIdCancel);
    // Enter takes the answer that changes nothing: the balloons stay.
    display->setDefault(true);
    connect(display, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = new QPushButton(tr("Help"), this);
    SetControlId(help, kIdDialogHelp);
    ConnectHelpButton(*help);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(display);
    buttons->addWidget(hide);
    buttons->addWidget(help);
    auto* column = new QVBoxLayout(this);
    column->addWidget(question_);
    column->addWidget(second_line);
    column->addLayout(buttons);
}

void BalloonDismissDialog::OnInitDialog()
{
    // The description stands between a fixed opening and a full stop, so it should bring no stop
    // of its own: "the server is offline" ends the sentence as "that the server is offline."
    question_->setText(tr("You have chosen to dismiss a balloon notifying you that ") + description_ +
                       QLatin1Char('.'));
}
