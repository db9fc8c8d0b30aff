/*
 * Gives the property dialogs their shared banner, modified state, closing steps and buttons.
 * Change notifications lead to MarkModified and SetModified, and UpdateTitle turns the flag into
 * the title's marker and the state of OK. The placement entry must be set before RestorePlacement,
 * and both ways of closing store the placement through a virtual call, so derived dialogs can save
 * more.
 */
#include "ui/documents/properties/doc_resize_dialog.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/documents/create_wizard/create_wiz_banner.h"
#include "ui/documents/properties/change_notifications.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {

const QString kModifiedMarker = QStringLiteral(" *");

Prompter& MessageBoxPrompterOfPropertyDialogs()
{
    // Created on first use and shared by the dialogs that were given no prompter.
    static MessageBoxPrompter prompter;
    return prompter;
}

} // namespace

CDocResizeDialog::CDocResizeDialog(QWidget* parent, Prompter* prompter, std::uint32_t options)
    : CResizeDialog(parent, options), prompter_(prompter), banner_(new QLabel(this))
{
    SetControlId(banner_, kIdDocDialogBanner);
    banner_->setObjectName(QString::number(kIdDocDialogBanner));
    banner_->setPixmap(CreateWizBannerPicture());
    banner_->setGeometry(QRect(0, 0, kCreateWizBannerWidth, kCreateWizBannerHeight));
}

void CDocResizeDialog::SetModified(bool modified)
{
    // While updating, a request is dropped and not postponed, so callers must repeat it if it
    // still matters.
    if (updating_ || modified_ == modified)
        return;
    modified_ = modified;
    UpdateTitle();
}

void CDocResizeDialog::MarkModified()
{
    SetModified(true);
}

void CDocResizeDialog::UpdateTitle()
{
    // An old marker is cut off before one is added, so repeated calls cannot give "Notes * *", and
    // a title set afresh without the marker works too.
    QString title = windowTitle();
    if (title.endsWith(kModifiedMarker))
        title.chop(kModifiedMarker.size());
    if (modified_)
        title += kModifiedMarker;
    if (QWidget* ok = FindControl(this, kIdOk))
        ok->setEnabled(modified_);
    setWindowTitle(title);
}

QRect CDocResizeDialog::BandRect() const
{
    return QRect(0, banner_->y(), width(), banner_->height());
}

void CDocResizeDialog::OnInitDialog()
{
    // Centring comes before anchoring so that the anchor starts from the centred place. A dialog
    // 480 wide puts the 458 wide banner at (480 - 458) / 2 = 11.
    banner_->move((width() - banner_->width()) / 2, banner_->y());
    CResizeDialog::OnInitDialog();
    AddControl(banner_, {0.5F, 0, 0.5F, 0});
    UpdateTitle();
}

void CDocResizeDialog::OnCancel()
{
    // An answer other than Yes keeps the dialog open. Without changes it closes unasked.
    if (modified_ && prompter().Prompt(this, QString::fromLatin1(kDiscardChangesText), windowTitle(),
                                       PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    StorePlacement();
    EndDialog(kIdCancel);
}

Prompter& CDocResizeDialog::prompter() const
{
    return prompter_ != nullptr ? *prompter_ : MessageBoxPrompterOfPropertyDialogs();
}

void CDocResizeDialog::RestorePlacement()
{
    if (!placement_entry_.isEmpty())
        LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                      placement_entry_);
}

void CDocResizeDialog::StorePlacement()
{
    if (!placement_entry_.isEmpty())
        SavePlacement(kDialogSettingsSection, placement_entry_);
}

void CDocResizeDialog::EndWithOk()
{
    StorePlacement();
    EndDialog(kIdOk);
}

void CDocResizeDialog::SetBigIcon(int resource)
{
    setProperty("iconResource", resource);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
}

QPushButton* CDocResizeDialog::AddButton(int id, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, this);
    SetControlId(button, id);
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    // Buttons in a dialog are auto-default otherwise, and Enter could then press a focused one;
    // here OK is the default.
    button->setAutoDefault(false);
    if (id == kIdOk) {
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
    } else if (id == kIdCancel) {
        connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
    } else if (id == kIdDocDialogHelp) {
        ConnectHelpButton(*button, prompter_, HelpTopic::Documents);
    }
    return button;
}

void CDocResizeDialog::WarnAtField(QWidget* control, const QString& title, const QString& text)
{
    last_warning_ = {ControlIdOf(control), title, text};
    ShowBalloonAtControl(control, title, text, this);
    control->setFocus();
}

void CDocResizeDialog::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints, since a widget may have
        // just one active painter.
        QPainter painter(this);
        painter.fillRect(BandRect(), Qt::black);
    }
    CResizeDialog::paintEvent(event);
}

void CDocResizeDialog::showEvent(QShowEvent* event)
{
    CResizeDialog::showEvent(event);
    // A dialog can be shown more than once; connecting again would double the notifications.
    if (!changes_connected_) {
        changes_connected_ = true;
        ConnectChangeNotifications(*this, this, [this] { MarkModified(); });
    }
}
