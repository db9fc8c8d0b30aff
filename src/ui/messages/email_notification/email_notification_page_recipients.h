#pragma once
// The wizard's first page: one checkable row per proposed recipient (address,
// user name, full name), sorted by address and all checked at first; the
// address is edited in place. Next takes the checked rows' addresses and
// display names, refusing an empty or malformed address, and asks before
// sending to a user who is not on every item's share list.
#include "ui/components/dialogs/property_page.h"

#include <QStringList>

class Prompter;
class QPushButton;
class QTreeWidget;
struct EMAIL_NOTIFICATION_PARAMS;

// The controls' ids (also their object names).
inline constexpr int kIdEmailRecipientList = 1041;
inline constexpr int kIdEmailSelectAll = 1049;
inline constexpr int kIdEmailSelectNone = 1050;
inline constexpr int kIdEmailEditAddress = 1242;

class EmailNotificationPageRecipients : public PropertyPage
{
    Q_OBJECT

public:
    EmailNotificationPageRecipients(EMAIL_NOTIFICATION_PARAMS& params, Prompter& prompter,
                                    QStringList& addresses, QStringList& display_names);

    QTreeWidget* List() const { return list_; }
    void SelectAll() { CheckAll(true); }
    void SelectNone() { CheckAll(false); }
    // Starts editing the address of the selected row, if any.
    void EditAddress();

    bool OnSetActive() override;
    int OnWizardNext() override;

protected:
    void OnInitDialog() override;

private:
    void CheckAll(bool checked);
    // False when the row's address keeps the page (the box was shown).
    bool TakeRow(int row, bool& everyone_shares);

    EMAIL_NOTIFICATION_PARAMS& params_;
    Prompter& prompter_;
    QStringList& addresses_;
    QStringList& display_names_;
    QTreeWidget* list_;
};
