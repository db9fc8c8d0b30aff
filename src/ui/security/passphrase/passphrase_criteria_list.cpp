/*
 * Turns the pass-phrase rules into visible rows. The known values are taken once from the user
 * record; each update passes them with the candidate to the rule check, gets a bit mask back, has
 * the mask turned into text lines and shows one item per line. The confirmation is compared here,
 * since the rules know nothing of it. The number of rows is the only verdict the list keeps, so an
 * update has to rebuild it completely.
 */
#include "ui/security/passphrase/passphrase_criteria_list.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/text/plain_tool_tip.h"

#include <QHeaderView>

#include <vector>

namespace vc::security {

PassphraseKnownValues PassphraseKnownValues::Of(const vellumcrest_user& user)
{
    // The values fill the struct by position, so their order must follow its fields: two swapped
    // strings would still compile but be reported under the wrong name.
    return {user.get_username(), user.get_full_name(),   user.get_officename(),
            user.get_email(),    user.get_description(), user.get_phone()};
}

std::uint32_t CheckPassphraseAgainst(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                     const PassphraseKnownValues& known, SpellChecker& spell_checker,
                                     PassphraseHistory history, std::optional<std::time_t> now)
{
    // With a given time the result can be repeated; without one the other overload reads the
    // clock. The rules take the strings by value, so `known` stays intact for the next check.
    if (now)
        return ::CheckPassphraseValidity(policy, candidate, known.user_name, known.full_name,
                                         known.office_name, known.email, known.description, known.phone,
                                         spell_checker, history, *now);
    return ::CheckPassphraseValidity(policy, candidate, known.user_name, known.full_name, known.office_name,
                                     known.email, known.description, known.phone, spell_checker, history);
}

PassphraseCriteriaList::PassphraseCriteriaList(QWidget* parent)
    : QTreeWidget(parent), unmet_icon_(VellumcrestImageList(0).Image(kUnmetImage))
{
    setColumnCount(1);
    setHeaderLabels({ColumnTitle()});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setIconSize(QSize(16, 16));
    // A stretched last section would take the view's width and defeat the fitting of the column in
    // Update.
    header()->setStretchLastSection(false);
}

QString PassphraseCriteriaList::ColumnTitle()
{
    return tr("Password Strength Criteria Not Met");
}

QString PassphraseCriteriaList::ConfirmationRow()
{
    return tr("Confirmation must match the new password");
}

bool PassphraseCriteriaList::Update(const COfficeOptions& policy, const ObfuscatedString& new_passphrase,
                                    const ObfuscatedString& confirmation, const PassphraseKnownValues& known,
                                    SpellChecker& spell_checker, PassphraseHistory history,
                                    std::optional<std::time_t> now)
{
    // Old rows must go first, because IsEmpty counts whatever is in the tree.
    clear();
    const std::uint32_t mask =
        CheckPassphraseAgainst(policy, new_passphrase, known, spell_checker, history, now);
    std::vector<std::string> lines;
    // Takes the same policy and known values as the check above, so that the texts quote what was
    // really tested.
    GetPassphraseValidityErrors(mask, lines, policy, known.user_name, known.full_name, known.office_name,
                                known.email, known.description, known.phone);
    QStringList rows;
    for (const std::string& line : lines)
        rows.push_back(QString::fromStdString(line));
    if (new_passphrase.Compare(confirmation) != 0)
        rows.push_back(ConfirmationRow());

    for (const QString& row : rows) {
        // The tree is the item's parent and owns it; clear() deletes it at the next update.
        auto* item = new QTreeWidgetItem(this, {row});
        item->setIcon(0, unmet_icon_);
        // A row can quote user data such as the description, and Qt shows a tool tip that looks
        // like markup as rich text.
        item->setToolTip(0, PlainToolTip(row));
    }
    resizeColumnToContents(0);
    return IsEmpty();
}

QStringList PassphraseCriteriaList::Rows() const
{
    QStringList rows;
    for (int index = 0; index < topLevelItemCount(); ++index)
        rows.push_back(topLevelItem(index)->text(0));
    return rows;
}

} // namespace vc::security
