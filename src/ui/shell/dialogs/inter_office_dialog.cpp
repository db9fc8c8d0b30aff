/*
 * Lists the accounts of other running clients and hands back the process id of the one chosen.
 * OnInitDialog calls the supplied listing function, keeps the answers that ParseAccountTitle
 * accepts and stores the pid in each row. OnOK, reached from the button or a double click, takes
 * the pid from the selected row into chosen_peer_, which the caller reads after the dialog has
 * ended.
 */
#include "ui/shell/dialogs/inter_office_dialog.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/text/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vc::shell {

// Splits at the first " - " and then wants both sides free of blanks. "anna - main" gives "anna"
// and "main"; "anna - main - east" fails, because the second part is "main - east". A hyphen
// without blanks around it does not split, so "a-b - main" gives "a-b". On false the two outputs
// are left untouched.
bool ParseAccountTitle(const std::string& title, QString& user, QString& office)
{
    static const std::string kSeparator = " - ";
    const std::size_t at = title.find(kSeparator);
    if (at == std::string::npos)
        return false;
    const std::string first = title.substr(0, at);
    const std::string second = title.substr(at + kSeparator.size());
    const auto is_word = [](const std::string& word) {
        return !word.empty() && word.find_first_of(" \t\r\n") == std::string::npos;
    };
    if (!is_word(first) || !is_word(second))
        return false;
    user = QString::fromStdString(first);
    office = QString::fromStdString(second);
    return true;
}

CInterOfficeDialog::CInterOfficeDialog(QWidget* parent, ListPeers list_peers, Prompter* prompter)
    : Dialog(parent), RegisteredDialog(this, false), list_peers_(std::move(list_peers)),
      list_(new QTreeWidget(this))
{
    setWindowTitle(tr("Vellumcrest - Export to Office"));
    auto* text = new QLabel(
        tr("The currently selected documents or folder will be exported to the selected account."), this);
    text->setWordWrap(true);

    SetControlId(list_, kIdList);
    list_->setObjectName(QStringLiteral("accounts"));
    list_->setRootIsDecorated(false);
    list_->setHeaderHidden(true);
    list_->setColumnCount(1);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row is selected by the press that comes before the double click, so OnOK can read the
    // choice from the selection as it does for the button.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* ok = new QPushButton(tr("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(tr("Cancel"), this);
    SetControlId(cancel, kIdCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = new QPushButton(tr("Help"), this);
    SetControlId(help, kIdHelp);
    ConnectHelpButton(*help, prompter, HelpTopic::Documents);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text);
    column->addWidget(list_);
    column->addLayout(buttons);
}

void CInterOfficeDialog::OnInitDialog()
{
    FitColumn();
    PeerNames peers;
    // An empty function counts as a failed listing. Either way the dialog ends before a row is
    // made, and ChosenPeer() stays at -1.
    if (!list_peers_ || !list_peers_(peers)) {
        EndDialog(kIdCancel);
        return;
    }
    const QPixmap image = images_.Image(kAccountImage);
    for (const auto& [pid, names] : peers) {
        QString user;
        QString office;
        // Peers whose title does not parse are skipped without a word. If none is left, the dialog
        // stays open with an empty list, and OK shows the balloon.
        if (!ParseAccountTitle(names, user, office))
            continue;
        auto* item = new QTreeWidgetItem(list_, {QStringLiteral("%1 - %2").arg(user, office)});
        // The pid goes with the row because skipped peers make row numbers differ from positions
        // in the listing. It is stored as a qlonglong to match the toLongLong in OnOK.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(pid));
        item->setToolTip(0, PlainToolTip(item->text(0)));
        if (!image.isNull())
            item->setIcon(0, QIcon(image));
    }
}

// Leaves room for a vertical scroll bar even when none shows: a viewport of 300 with a bar of 16
// gives a column of 284. The lower bound of 0 covers a viewport narrower than the bar.
void CInterOfficeDialog::FitColumn()
{
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    list_->setColumnWidth(0, qMax(0, list_->viewport()->width() - scroll_bar));
}

void CInterOfficeDialog::OnOK()
{
    const QList<QTreeWidgetItem*> chosen = list_->selectedItems();
    if (chosen.isEmpty()) {
        ShowBalloonAtControl(list_, tr("Invalid Account"), tr("Please select an account to export to"), this);
        list_->setFocus();
        return;
    }
    // Stored before the base class ends the dialog, so the pid is in place when the caller gets
    // the result.
    chosen_peer_ = chosen.front()->data(0, Qt::UserRole).toLongLong();
    Dialog::OnOK();
}

} // namespace vc::shell
