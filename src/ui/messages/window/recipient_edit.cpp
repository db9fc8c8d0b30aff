/*
 * Completes a user name while it is typed at the end of the recipient field. keyPressEvent lets
 * the base class change the text first, then Complete looks up what follows the last separator.
 * completion_showing_ carries the state from one key to the next: it is set when a rest was added
 * and cleared by the next printable character, Backspace or Delete.
 */
#include "ui/messages/window/recipient_edit.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/messages/compose/recipient_resolution.h"

#include <QKeyEvent>

namespace {

bool IsSeparator(QChar character)
{
    return character == QLatin1Char(';') || character == QLatin1Char(',');
}

} // namespace

CRecipientEdit::CRecipientEdit(QWidget* parent) : CNoKeyLogEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (on_change_)
            on_change_();
    });
}

CRecipientEdit::~CRecipientEdit() = default;

void CRecipientEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Backspace, Enter and other control keys give no single printable character, so they never
    // start a completion.
    const bool is_character = typed.size() == 1 && typed.front().isPrint();
    if (!is_character || completion_.users == nullptr || !completion_.enabled || !completion_.enabled()) {
        CNoKeyLogEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
            completion_showing_ = false;
        return;
    }
    if (completion_showing_ && IsSeparator(typed.front())) {
        // The separator follows the accepted name.
        deselect();
        // Puts the cursor behind the name; with the rest still selected, the separator would
        // replace it.
        end(false);
    }
    CNoKeyLogEdit::keyPressEvent(event);
    completion_showing_ = false;
    if (hasSelectedText() || cursorPosition() != text().size())
        return;
    Complete();
}

void CRecipientEdit::Complete()
{
    const QString current = text();
    if (current.isEmpty() || IsSeparator(current.back()))
        return;
    // With "ann; bo" the token starts at 4, behind the separator; skipping the space moves it to 5
    // and leaves "bo".
    qsizetype start = 0;
    for (qsizetype index = current.size(); index > 0; --index) {
        if (IsSeparator(current[index - 1])) {
            start = index;
            break;
        }
    }
    qsizetype first = start;
    while (first < current.size() && current[first].isSpace())
        ++first;
    const std::string token = current.mid(first).toStdString();

    const std::int32_t months = completion_.key_expiry_months ? completion_.key_expiry_months() : -1;
    const vellumcrest_user* match = nullptr;
    for (const auto& user : completion_.users->get_users()) {
        if (user == nullptr || !vc::messages::IsEligibleRecipient(*user, months))
            continue;
        const std::string& name = user->get_username();
        if (name.compare(0, token.size(), token) != 0)
            continue;
        if (match != nullptr)
            return; // ambiguous
        match = user.get();
    }
    if (match == nullptr)
        return;
    // Sizes here count UTF-8 bytes, so the prefix is cut off before the conversion to QString.
    const QString rest = QString::fromStdString(match->get_username().substr(token.size()));
    if (rest.isEmpty())
        return;
    const int old_end = static_cast<int>(current.size());
    setText(current + rest);
    setSelection(old_end, static_cast<int>(rest.size()));
    // Set after setText, so a change handler called from there still sees false.
    completion_showing_ = true;
}
