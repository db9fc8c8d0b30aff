/*
 * Plays prepared answers back against modal windows as they open. The chained calls append steps
 * and their actions; a timer runs Poll, which spots a visible modal window not yet answered and
 * queues Answer for it, and Answer takes the next step and runs its actions in order. next_ only
 * grows, and comparing it with the number of steps reveals both a window too many and, in the
 * destructor, one too few. The steps must be in place before the call that opens the window
 * blocks.
 */
#include "support/ui/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test {
namespace {

// Drops each ampersand, doubled ones too. Both sides of a comparison go through it, so a button
// labelled "R&&D" still matches a request for "R&D": both become "RD".
QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QAbstractButton* FindButton(QWidget* window, const QString& text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && WithoutMnemonic(button->text()) == WithoutMnemonic(text))
            return button;
    }
    return nullptr;
}

// Hidden buttons are listed as well, though FindButton skips them, so a failure can name the very
// text it did not find.
std::string ButtonTexts(QWidget* window)
{
    std::string texts;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts += " \"" + button->text().toStdString() + "\"";
    return texts;
}

// Ends a window the script cannot answer. A dialog whose Cancel asks first
// (and is told no) is ended anyway, so that a failed step never leaves its
// modal loop waiting.
void Close(QWidget* window)
{
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog == nullptr) {
        window->close();
        return;
    }
    // reject() can run code that deletes the dialog, so it is looked at again only through the
    // guard.
    const QPointer<QDialog> guarded(dialog);
    dialog->reject();
    if (guarded && guarded->isVisible())
        guarded->QDialog::done(QDialog::Rejected);
}

} // namespace

// Watching starts at once. A script still without steps counts as finished, so a window that opens
// then is reported as unexpected.
ModalScript::ModalScript()
{
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
    timer_.start();
}

ModalScript::~ModalScript()
{
    EXPECT_TRUE(finished()) << "expected " << steps_.size() << " modal window(s), " << next_ << " opened";
}

ModalScript& ModalScript::Expect(const QString& title)
{
    steps_.push_back(Step{title, {}});
    return *this;
}

// Actions given before the first Expect go into a step without a title, so a script for one window
// can begin with Press.
ModalScript::Step& ModalScript::Current()
{
    if (steps_.empty())
        Expect();
    return steps_.back();
}

ModalScript& ModalScript::Press(const QString& button_text)
{
    return Run([button_text](QWidget* modal) {
        QAbstractButton* button = FindButton(modal, button_text);
        if (button == nullptr) {
            ADD_FAILURE() << "no button \"" << button_text.toStdString() << "\" among" << ButtonTexts(modal);
            Close(modal);
            return;
        }
        // A click on a disabled button does nothing, and the modal loop would
        // wait for a person who never comes.
        if (!button->isEnabled()) {
            ADD_FAILURE() << "button \"" << button_text.toStdString() << "\" of \""
                          << modal->windowTitle().toStdString() << "\" is disabled";
            Close(modal);
            return;
        }
        button->click();
    });
}

// A missing box fails the test but leaves the window open, so a later Press in the same step can
// still end it. The box is set to a state, not toggled: setChecked emits toggled only on a change
// and does not emit clicked.
ModalScript& ModalScript::Tick(const QString& box_text, bool checked)
{
    return Run([box_text, checked](QWidget* modal) {
        QAbstractButton* box = FindButton(modal, box_text);
        if (box == nullptr || !box->isCheckable()) {
            ADD_FAILURE() << "no box \"" << box_text.toStdString() << "\" among" << ButtonTexts(modal);
            return;
        }
        box->setChecked(checked);
    });
}

ModalScript& ModalScript::Type(const QString& field_name, const QString& text)
{
    return Run([field_name, text](QWidget* modal) {
        for (QWidget* field : modal->findChildren<QWidget*>()) {
            // With an empty name each child qualifies, so the first editor of one of the three
            // kinds below takes the text. A named widget of another kind is passed over and the
            // search goes on.
            if (!field_name.isEmpty() && field->objectName() != field_name)
                continue;
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                line->setText(text);
                return;
            }
            if (auto* rich = qobject_cast<QTextEdit*>(field)) {
                rich->setPlainText(text);
                return;
            }
            if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
                plain->setPlainText(text);
                return;
            }
        }
        ADD_FAILURE() << "no field \"" << field_name.toStdString() << "\" to type into";
    });
}

ModalScript& ModalScript::Run(Action action)
{
    Current().actions.push_back(std::move(action));
    return *this;
}

void ModalScript::Poll()
{
    // Forgetting a window once it is gone or hidden lets the same dialog object, shown again, take
    // a new step.
    std::erase_if(answered_windows_,
                  [](const QPointer<QWidget>& window) { return window.isNull() || !window->isVisible(); });
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    if (std::find(answered_windows_.begin(), answered_windows_.end(), modal) != answered_windows_.end())
        return;
    // Noted before the answer runs: the window stays the active one while the call is queued and
    // its actions run, and the next poll would otherwise spend another step on it.
    answered_windows_.emplace_back(modal);
    // Act from the event queue rather than from this timer, so that an action
    // that opens a further modal window leaves the watching running.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(modal)] {
            if (window)
                Answer(window);
        },
        Qt::QueuedConnection);
}

void ModalScript::Answer(QWidget* modal)
{
    if (finished()) {
        ADD_FAILURE() << "unexpected modal window \"" << modal->windowTitle().toStdString() << "\"";
        Close(modal);
        return;
    }
    // The step is copied and next_ moved on first, because an action may open a further modal
    // window whose Answer runs inside this one and must take the following step.
    const Step step = steps_[next_++];
    if (!step.title.isEmpty()) {
        EXPECT_EQ(modal->windowTitle().toStdString(), step.title.toStdString()) << "modal window " << next_;
    }
    QPointer<QWidget> window(modal);
    for (const Action& action : step.actions) {
        // An earlier action, such as a Press, may have closed and deleted the window.
        if (!window)
            break;
        action(window);
    }
}

} // namespace vc::test
