/*
 * Puts the chat settings of the options on a page. The constructor only builds the controls,
 * FillControls copies the stored values into them, and OnOK writes the controls back. Until then
 * the controls alone hold the user's edits.
 */
#include "ui/users/options/options_page_chat.h"

#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"

#include <QCheckBox>
#include <QComboBox>

namespace vc::users {

COptionsPageChat::COptionsPageChat(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kChatTab), sheet, options)
{
    using namespace vc::security;
    AddGroup(this, QStringLiteral("Systray balloon notifications for new chats"), QRect(10, 4, 405, 50));
    balloons_ = AddBalloonChoice(this, kIdChatBalloons, QRect(20, 24, 385, 22));
    AddGroup(this, QStringLiteral("Spelling"), QRect(10, 60, 405, 50));
    spell_check_ = AddCheckBox(this, kIdChatSpellCheck, QStringLiteral("Check spelling as you type"),
                               QRect(20, 80, 385, 22));
    // The last group ends at 60 + 50 = 110; 8 pixels of margin below it give the height of 118.
    resize(425, 118);
    // A control added to the page needs its own call here for a user's change to be reported.
    ReportOnCommand(balloons_);
    ReportOnCommand(spell_check_);
}

COptionsPageChat::~COptionsPageChat() = default;

void COptionsPageChat::FillControls()
{
    SelectItemData(*balloons_, Options().Items().new_chat_balloons);
    spell_check_->setChecked(Options().Items().spell_check_chat);
}

void COptionsPageChat::OnOK()
{
    COptions& options = Options();
    options.SetItem(&COptions::StoredItems::new_chat_balloons,
                    SelectedItemData(*balloons_, options.Items().new_chat_balloons));
    options.SetItem(&COptions::StoredItems::spell_check_chat, spell_check_->isChecked());
}

} // namespace vc::users
