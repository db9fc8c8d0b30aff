/*
 * Edits the message settings of the options. Two check boxes decide whether the reply prefix, the
 * forward prefix and their common line length count at all. ShowPrefixControls shows, Validate
 * checks and OnOK stores these fields under the same conditions, so a field hidden by its box is
 * neither refused nor written; a change to the conditions has to be made in all three.
 * FillControls loads the stored values, and OnOK relies on Validate having returned true.
 */
#include "ui/users/options/options_page_messages.h"

#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

namespace vc::users {

namespace {

// Both limits are also written out in the warning texts of Validate, as 10 and 15 characters, so
// the two places change together.
constexpr int kMaximumPrefixLength = 10;
constexpr int kMinimumLineLength = 15;

bool IsValidPrefix(const QString& prefix)
{
    // Lengths 1 to 10 pass. size counts UTF-16 units, so a character outside the basic plane takes
    // two of the ten. Blanks are not trimmed: "> " counts as two and is stored with its blank.
    return !prefix.isEmpty() && prefix.size() <= kMaximumPrefixLength;
}

} // namespace

COptionsPageMessages::COptionsPageMessages(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kMessagesTab), sheet, options)
{
    using namespace vc::security;
    AddGroup(this, QStringLiteral("Double-click behavior"), QRect(10, 4, 405, 50));
    AddCaption(this, QStringLiteral("Double-click in the main view defaults to: "), QRect(20, 24, 230, 22));
    double_click_ = AddDropList(this, kIdDoubleClickAction, QRect(255, 24, 150, 22));
    // Here the data equal the positions, but FillControls and OnOK go by the data. The control id
    // is shared with the Documents page, where the same numbers mean other actions.
    double_click_->addItem(QStringLiteral("View"), 0);
    double_click_->addItem(QStringLiteral("Reply"), 1);
    double_click_->addItem(QStringLiteral("Reply All"), 2);

    AddGroup(this, QStringLiteral("Preview pane behavior"), QRect(10, 60, 405, 50));
    mark_read_ =
        AddCheckBox(this, kIdMarkReadInPreview,
                    QStringLiteral("Mark message read when shown in preview pane"), QRect(20, 80, 385, 22));

    AddGroup(this, QStringLiteral("Reply and Forward message formatting"), QRect(10, 116, 405, 104));
    AddCaption(this, QStringLiteral("Reply:"), QRect(20, 136, 70, 22));
    use_reply_prefix_ =
        AddCheckBox(this, kIdUseReplyPrefix, QStringLiteral("Use line prefix"), QRect(95, 136, 140, 22));
    reply_prefix_ = new QLineEdit(this);
    reply_prefix_->setGeometry(240, 136, 80, 22);
    SetControlIdAndName(reply_prefix_, kIdReplyPrefix);
    AddCaption(this, QStringLiteral("Forward:"), QRect(20, 162, 70, 22));
    use_forward_prefix_ =
        AddCheckBox(this, kIdUseForwardPrefix, QStringLiteral("Use line prefix"), QRect(95, 162, 140, 22));
    forward_prefix_ = new QLineEdit(this);
    forward_prefix_->setGeometry(240, 162, 80, 22);
    SetControlIdAndName(forward_prefix_, kIdForwardPrefix);
    // This caption is kept in a member, unlike the others, because it is shown and hidden along
    // with its field.
    line_length_label_ = AddCaption(this, QStringLiteral("Line length:"), QRect(95, 190, 140, 22));
    SetControlIdAndName(line_length_label_, kIdLineLengthLabel);
    line_length_ = AddDigitsField(this, kIdLineLength, QRect(240, 190, 50, 22));

    AddGroup(this, QStringLiteral("Confirmation prompts"), QRect(10, 226, 405, 50));
    delete_prompt_ = AddCheckBox(this, kIdShowDeletePrompt, QStringLiteral("Show mark for deletion prompt"),
                                 QRect(20, 246, 385, 22));
    AddGroup(this, QStringLiteral("Systray notification balloons for new messages"), QRect(10, 282, 405, 50));
    balloons_ = AddBalloonChoice(this, kIdMessageBalloons, QRect(20, 302, 385, 22));
    AddGroup(this, QStringLiteral("Spelling"), QRect(10, 338, 405, 50));
    spell_check_ = AddCheckBox(this, kIdMessageSpellCheck, QStringLiteral("Check spelling as you type"),
                               QRect(20, 358, 385, 22));
    resize(425, 396);

    // These two boxes are not in the ReportOnCommand list below, since a click must also show or
    // hide the fields. That comes first, then the report.
    for (QCheckBox* box : {use_reply_prefix_, use_forward_prefix_})
        connect(box, &QCheckBox::clicked, this, [this] {
            ShowPrefixControls();
            ReportChange();
        });
    for (QWidget* control :
         std::initializer_list<QWidget*>{double_click_, mark_read_, reply_prefix_, forward_prefix_,
                                         line_length_, delete_prompt_, balloons_, spell_check_})
        ReportOnCommand(control);
}

COptionsPageMessages::~COptionsPageMessages() = default;

void COptionsPageMessages::FillControls()
{
    const COptions::StoredItems& items = Options().Items();
    SelectItemData(*double_click_, items.message_double_click);
    mark_read_->setChecked(items.mark_read_in_preview);
    line_length_->setText(QString::number(items.quote_line_length));
    // Both prefixes are filled even if their box is off, so ticking a box brings up the stored
    // text and not an empty field.
    reply_prefix_->setText(QString::fromStdString(items.reply_prefix));
    forward_prefix_->setText(QString::fromStdString(items.forward_prefix));
    use_reply_prefix_->setChecked(items.prefix_reply_lines);
    use_forward_prefix_->setChecked(items.prefix_forward_lines);
    // Needed here because setChecked does not emit clicked, and placed after the two boxes are set
    // because it reads them.
    ShowPrefixControls();
    delete_prompt_->setChecked(items.confirm_message_deletion);
    SelectItemData(*balloons_, items.new_message_balloons);
    spell_check_->setChecked(items.spell_check_messages);
}

void COptionsPageMessages::ShowPrefixControls()
{
    const bool reply = use_reply_prefix_->isChecked();
    const bool forward = use_forward_prefix_->isChecked();
    reply_prefix_->setVisible(reply);
    forward_prefix_->setVisible(forward);
    // The line length serves both prefixes, so it goes away only when both boxes are off.
    line_length_label_->setVisible(reply || forward);
    line_length_->setVisible(reply || forward);
}

bool COptionsPageMessages::Validate()
{
    const bool reply = use_reply_prefix_->isChecked();
    const bool forward = use_forward_prefix_->isChecked();
    if (reply && !IsValidPrefix(reply_prefix_->text())) {
        WarnAtControl(
            reply_prefix_, QStringLiteral("Invalid Reply Prefix"),
            QStringLiteral("If you wish to use a reply prefix, you must specify a prefix which is 10 "
                           "characters or less."));
        return false;
    }
    if (forward && !IsValidPrefix(forward_prefix_->text())) {
        WarnAtControl(
            forward_prefix_, QStringLiteral("Invalid Forward Prefix"),
            QStringLiteral("If you wish to use a forward prefix, you must specify a prefix which is 10 "
                           "characters or less."));
        return false;
    }
    // With either prefix in use, 14 is refused and 15 passes; no upper limit is checked here. With
    // both boxes off, the length is not looked at.
    if ((reply || forward) && ReadDecimal(line_length_->text()) < kMinimumLineLength) {
        WarnAtControl(line_length_, QStringLiteral("Invalid Line Length"),
                      QStringLiteral("If you wish to use a reply or forward prefix, you must specify a line "
                                     "length of 15 characters or more."));
        return false;
    }
    return true;
}

void COptionsPageMessages::OnOK()
{
    using Items = COptions::StoredItems;
    COptions& options = Options();
    options.SetItem(&Items::message_double_click,
                    SelectedItemData(*double_click_, options.Items().message_double_click));
    options.SetItem(&Items::mark_read_in_preview, mark_read_->isChecked());
    // A prefix whose box is off is left as it was stored, and so is the length when both are off.
    // With reply off and forward on, the forward prefix and the line length are written, while the
    // old reply prefix stays for the next time its box is ticked.
    const bool reply = use_reply_prefix_->isChecked();
    const bool forward = use_forward_prefix_->isChecked();
    options.SetItem(&Items::prefix_reply_lines, reply);
    if (reply)
        options.SetReplyPrefix(reply_prefix_->text().toStdString());
    options.SetItem(&Items::prefix_forward_lines, forward);
    if (forward)
        options.SetForwardPrefix(forward_prefix_->text().toStdString());
    if (reply || forward)
        options.SetItem(&Items::quote_line_length,
                        static_cast<std::uint32_t>(ReadDecimal(line_length_->text())));
    options.SetItem(&Items::confirm_message_deletion, delete_prompt_->isChecked());
    options.SetItem(&Items::new_message_balloons,
                    SelectedItemData(*balloons_, options.Items().new_message_balloons));
    options.SetItem(&Items::spell_check_messages, spell_check_->isChecked());
}

} // namespace vc::users
