#pragma once
// Answers the check-in options prompt as a person would, each time one opens
// while it lives (the change check's own modal window comes and goes before
// it, so a script of modal windows in order would race it).
#include "ui/documents/prompts/check_in_options_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

namespace vc::test {

// What the person does in the prompt: the description typed, and the boxes
// ticked or cleared (left as the prompt opens them when not given).
struct CheckInChoice
{
    QString description;
    std::optional<bool> keep_locked;
    std::optional<bool> request_receipt;
};

class CheckInOptionsAnswer
{
public:
    explicit CheckInOptionsAnswer(CheckInChoice choice) : choice_(std::move(choice))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Poll(); });
        timer_.start();
    }
    explicit CheckInOptionsAnswer(QString description)
        : CheckInOptionsAnswer(CheckInChoice{std::move(description), std::nullopt, std::nullopt})
    {}
    int answered() const { return answered_; }

private:
    void Poll()
    {
        auto* prompt = dynamic_cast<CheckInOptionsDialog*>(QApplication::activeModalWidget());
        if (prompt == nullptr || !prompt->isVisible() || prompt == last_)
            return;
        last_ = prompt;
        ++answered_;
        QTimer::singleShot(0, &context_, [this, target = QPointer<QWidget>(prompt)] {
            if (target.isNull())
                return;
            for (QAbstractButton* button : target->findChildren<QAbstractButton*>()) {
                const QString text = button->text().remove(QLatin1Char('&'));
                if (choice_.keep_locked && text.startsWith(QStringLiteral("Keep document")))
                    button->setChecked(*choice_.keep_locked);
                if (choice_.request_receipt && text == QStringLiteral("Request read receipt"))
                    button->setChecked(*choice_.request_receipt);
            }
            if (auto* description = target->findChild<QPlainTextEdit*>())
                description->setPlainText(choice_.description);
            for (QAbstractButton* button : target->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("OK"))
                    button->click();
        });
    }

    CheckInChoice choice_;
    QObject context_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int answered_ = 0;
};

} // namespace vc::test
