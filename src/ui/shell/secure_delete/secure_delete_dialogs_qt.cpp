/*
 * Builds the two secure-delete pop-ups on the program's own dialog base. The flush dialog may
 * receive progress before it is opened; Run registers it and enters the modal loop, OnInitDialog
 * catches up with the stored position, and a timer decides when the window really appears. The
 * list dialog lives only for one ConfirmPaths call, which returns its answer.
 */
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/text/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vc::shell {

namespace {

// Rows as wide as the list, not as their text: a long path then shows its
// start and its file name around an ellipsis instead of running off the
// list's right edge.
class ListWidthDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of 0 keeps the text from widening the column, which stretches to the list's width
    // instead; only the height comes from the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(0, QStyledItemDelegate::sizeHint(option, index).height());
    }
};

} // namespace

SecureDeleteFlushDialogBox::SecureDeleteFlushDialogBox(bool skip_allowed, QWidget* main_window)
    : Dialog(main_window), skip_allowed_(skip_allowed), progress_(new QProgressBar(this)),
      remaining_(new QLabel(tr("Securely deleting temporary files..."), this)),
      skip_(new QPushButton(tr("Skip"), this))
{
    setWindowTitle(tr("Vellumcrest - Secure Delete"));
    auto* column = new QVBoxLayout(this);
    SetControlId(remaining_, kIdSecureDeleteRemaining);
    column->addWidget(remaining_);
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    SetControlId(progress_, kIdSecureDeleteProgress);
    column->addWidget(progress_);
    column->addWidget(new QLabel(tr("For maximum security, wait for the delete to finish."), this));
    SetControlId(skip_, kIdCancel);
    connect(skip_, &QPushButton::clicked, this, [this] { EndDialog(kIdCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(skip_);
    column->addLayout(buttons);
    SetEnterDoesNotClose();
    // The timer is only prepared here. OnInitDialog starts it, so the delay counts from the
    // opening of the dialog, not from its making.
    show_timer_.setSingleShot(true);
    show_timer_.setInterval(kShowAfterMilliseconds);
    connect(&show_timer_, &QTimer::timeout, this, [this] { ShowNow(); });
}

void SecureDeleteFlushDialogBox::OnInitDialog()
{
    progress_->setRange(0, 1000);
    // Shows the position that UpdateProgress kept while the dialog was not yet initialised.
    progress_->setValue(position_);
    // Without permission to skip, the button is gone and OnCancel ignores Escape, so the user
    // cannot end the loop.
    if (!skip_allowed_) {
        skip_->setEnabled(false);
        skip_->hide();
    }
    initialised_ = true;
    running_ = true;
    // Most flushes end within a second: a dialog that only flashed would
    // alarm rather than inform. Until then it runs without a window on the
    // screen.
    if (!shown_) {
        // The modal loop runs as usual with this attribute; only the window stays off the screen.
        // A dialog that has already been shown skips the delay.
        setAttribute(Qt::WA_DontShowOnScreen, true);
        show_timer_.start();
    }
}

void SecureDeleteFlushDialogBox::ShowNow()
{
    // A window brought up after the loop has ended would stay on the screen with nobody waiting
    // for it.
    if (!running_)
        return;
    shown_ = true;
    // Past the dialog's own hiding, which would end its modal loop.
    QWidget::setVisible(false);
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // The window had to be hidden first: show() does nothing on a widget that already counts as
    // visible, so the changed attribute would have no effect.
    show();
}

// Clears the flag and stops the timer before the base closes the dialog, so that a late timeout
// cannot show it again.
void SecureDeleteFlushDialogBox::done(int result)
{
    running_ = false;
    show_timer_.stop();
    Dialog::done(result);
}

bool SecureDeleteFlushDialogBox::UpdateProgress(int files_remaining, int per_mille)
{
    // Stored before the check below, so that progress reported early is not lost. Values outside
    // the bar's range are clamped: 1200 becomes 1000, -5 becomes 0.
    position_ = std::clamp(per_mille, 0, 1000);
    if (!initialised_)
        return false;
    progress_->setValue(position_);
    const QString text = tr("Securely deleting temporary files: %1 file%2 remaining...")
                             .arg(files_remaining)
                             .arg(files_remaining > 1 ? QStringLiteral("s") : QString());
    // The count often stays the same while the position moves; the label is then left alone.
    if (remaining_->text() != text)
        remaining_->setText(text);
    return true;
}

int SecureDeleteFlushDialogBox::Run()
{
    // With flushed_ set no loop starts, and the answer is the one the Skip button gives.
    if (flushed_)
        return kIdCancel;
    // Registered only while the loop runs, since the dialog object may exist long before and after
    // it.
    registration_.emplace(this, true);
    const int result = DoModal();
    running_ = false;
    // Detached before the registration is destroyed, so that the dialog keeps no pointer to it.
    SetRegistration(nullptr);
    registration_.reset();
    return result;
}

void SecureDeleteFlushDialogBox::OnCancel()
{
    // Escape and the close button skip only where the policy allows it.
    if (skip_allowed_)
        EndDialog(kIdCancel);
}

// Serves as a question or as a notice. With yes_no false the Yes button is hidden and the other
// one reads "OK", yet still answers kNo.
SecureDeleteListBoxDlg::SecureDeleteListBoxDlg(QWidget* main_window, const QString& title,
                                               const QString& text, const QString& second_text,
                                               const QStringList& paths, bool yes_no)
    : Dialog(main_window), RegisteredDialog(this, true)
{
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    SetControlId(label, kIdSecureDeleteText);
    column->addWidget(label);
    auto* list = new QTreeWidget(this);
    list->setColumnCount(1);
    list->setHeaderLabels({tr("Text")});
    list->setRootIsDecorated(false);
    list->setItemDelegate(new ListWidthDelegate(list));
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->header()->setStretchLastSection(true);
    for (const QString& path : paths) {
        auto* item = new QTreeWidgetItem(list, {path});
        // The row may have its middle cut out, so the tool tip carries the whole path.
        item->setToolTip(0, PlainToolTip(path));
    }
    SetControlId(list, kIdSecureDeleteList);
    column->addWidget(list);
    auto* second = new QLabel(second_text, this);
    second->setWordWrap(true);
    second->setVisible(!second_text.isEmpty());
    SetControlId(second, kIdSecureDeleteSecondText);
    column->addWidget(second);
    auto* yes = new QPushButton(tr("&Yes"), this);
    SetControlId(yes, kIdOk);
    yes->setVisible(yes_no);
    connect(yes, &QPushButton::clicked, this, [this] { EndDialog(kYes); });
    auto* no = new QPushButton(yes_no ? tr("&No") : tr("OK"), this);
    SetControlId(no, kIdCancel);
    // The declining button is the default, so that a stray Enter does not agree to the deletion.
    no->setDefault(true);
    connect(no, &QPushButton::clicked, this, [this] { EndDialog(kNo); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    column->addLayout(buttons);
}

std::unique_ptr<SecureDeleteFlushDialog> QtSecureDeleteDialogs::MakeFlushDialog(bool skip_allowed)
{
    // The caller owns the dialog, although the main window is also its Qt parent.
    return std::make_unique<SecureDeleteFlushDialogBox>(skip_allowed, main_window_);
}

int QtSecureDeleteDialogs::ConfirmPaths(const QString& title, const QString& text, const QString& second_text,
                                        const QStringList& paths, bool flag)
{
    SecureDeleteListBoxDlg dialog(main_window_, title, text, second_text, paths, flag);
    return dialog.DoModal();
}

} // namespace vc::shell
