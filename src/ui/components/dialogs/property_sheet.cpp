/*
 * Runs a dialog whose pages sit in a tab widget, tabbed or as a wizard, and leads page changes
 * through one signal. A tab click or MoveTo changes the tab widget's index; OnCurrentChanged then
 * asks the page being left, unless MoveTo has already done so, and Activate prepares the new page.
 * active_index_ names the page last activated, so it still points at the old page while the tab
 * widget already shows the new one. Wizard mode and the Help button have to be chosen before
 * opening, because OnInitDialog is where LayOut places the buttons.
 */
#include "ui/components/dialogs/property_sheet.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog_placement.h"
#include "ui/components/dialogs/property_page.h"

#include <QFrame>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {
constexpr int kMargin = 7;
constexpr int kButtonGap = 6;
} // namespace

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int start_page)
    : Dialog(parent), tabs_(new QTabWidget(this)), start_page_(start_page)
{
    setWindowTitle(caption);
    SetControlId(tabs_, kIdTabControl);
    QPushButton* ok = AddButton("OK", kIdOk);
    QPushButton* cancel = AddButton("Cancel", kIdCancel);
    QPushButton* apply = AddButton("&Apply", kIdApplyNow);
    QPushButton* help = AddButton("Help", kIdHelp);
    ok->setDefault(true);
    apply->setEnabled(false);
    help->hide();
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
}

QPushButton* PropertySheet::AddButton(const char* text, int id)
{
    auto* button = new QPushButton(tr(text), this);
    SetControlId(button, id);
    // An auto-default button in a dialog becomes the default one when it gets the focus; without
    // this, Enter would follow the focus instead of staying with the button chosen by setDefault.
    button->setAutoDefault(false);
    // The order in this list is the order from left to right on the sheet; LayOut reads it from
    // the back.
    buttons_.push_back(button);
    return button;
}

void PropertySheet::AddPage(PropertyPage* page)
{
    // Must come before addTab: the tab widget then manages the page's size, and the size the page
    // was designed at would be lost.
    page->KeepDesignedSize();
    tabs_->addTab(page, page->caption());
}

int PropertySheet::GetPageCount() const
{
    return tabs_->count();
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    // Gives null for an index out of range, such as -1 when there are no pages, and for a tab that
    // holds some other widget, so callers check the result.
    return qobject_cast<PropertyPage*>(tabs_->widget(index));
}

PropertyPage* PropertySheet::GetActivePage() const
{
    return GetPage(tabs_->currentIndex());
}

int PropertySheet::GetActiveIndex() const
{
    return tabs_->currentIndex();
}

void PropertySheet::ShowHelpButton(bool show)
{
    if (auto* help = static_cast<QPushButton*>(FindControl(this, kIdHelp)))
        help->setVisible(show);
}

void PropertySheet::SetWizardMode()
{
    // A second call would add another separator and another set of navigation buttons.
    if (wizard_)
        return;
    wizard_ = true;
    tabs_->tabBar()->hide();
    tabs_->setDocumentMode(true);
    for (const int id : {kIdOk, kIdApplyNow})
        static_cast<QPushButton*>(FindControl(this, id))->hide();
    static_cast<QPushButton*>(FindControl(this, kIdOk))->setDefault(false);
    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);
    SetControlId(separator_, kIdWizSeparator);
    // Back, Next and Finish go before Cancel and Help.
    QPushButton* back = AddButton("< &Back", kIdWizBack);
    QPushButton* next = AddButton("&Next >", kIdWizNext);
    QPushButton* finish = AddButton("Finish", kIdWizFinish);
    // The list is OK, Cancel, Apply, Help, Back, Next, Finish at this point. Rotating all but the
    // first by the last three gives OK, Back, Next, Finish, Cancel, Apply, Help.
    std::rotate(buttons_.begin() + 1, buttons_.end() - 3, buttons_.end());
    connect(back, &QPushButton::clicked, this, [this] { PressBack(); });
    connect(next, &QPushButton::clicked, this, [this] { PressNext(); });
    connect(finish, &QPushButton::clicked, this, [this] { PressFinish(); });
    // The navigation starts disabled; until SetWizardButtons is called with flags, the Press
    // methods return without asking the page.
    SetWizardButtons(0);
}

void PropertySheet::SetWizardButtons(std::uint32_t flags)
{
    if (!wizard_)
        return;
    FindControl(this, kIdWizBack)->setEnabled((flags & kWizBack) != 0);
    FindControl(this, kIdWizNext)->setEnabled((flags & kWizNext) != 0);
    FindControl(this, kIdWizFinish)->setEnabled((flags & kWizFinish) != 0);
}

void PropertySheet::PressBack()
{
    PropertyPage* page = GetActivePage();
    if (!wizard_ || page == nullptr || !FindControl(this, kIdWizBack)->isEnabled())
        return;
    // The page's own answer comes first; only when it leads somewhere does MoveTo ask
    // OnKillActive.
    const int target = TargetOf(page->OnWizardBack(), -1);
    if (target >= 0)
        MoveTo(target);
}

void PropertySheet::PressNext()
{
    PropertyPage* page = GetActivePage();
    if (!wizard_ || page == nullptr || !FindControl(this, kIdWizNext)->isEnabled())
        return;
    const int target = TargetOf(page->OnWizardNext(), 1);
    if (target >= 0)
        MoveTo(target);
}

int PropertySheet::TargetOf(int answer, int step) const
{
    if (answer == PropertyPage::kStayOnPage)
        return -1;
    if (answer > 0) {
        // A page without the property reads as 0 and cannot match a positive answer. Of several
        // pages with the same number the first wins, and an unknown number keeps the current page.
        for (int index = 0; index < tabs_->count(); ++index)
            if (GetPage(index) != nullptr && GetPage(index)->property("template").toInt() == answer)
                return index;
        return -1;
    }
    // With three pages, Next on index 2 gives 3 and Back on index 0 gives -1; both lie outside the
    // range and mean stay.
    const int index = tabs_->currentIndex() + step;
    return index >= 0 && index < tabs_->count() ? index : -1;
}

void PropertySheet::PressFinish()
{
    PropertyPage* page = GetActivePage();
    if (!wizard_ || page == nullptr || !FindControl(this, kIdWizFinish)->isEnabled())
        return;
    if (page->OnWizardFinish())
        EndDialog(kIdWizFinish);
}

void PropertySheet::OnOK()
{
    if (!wizard_) {
        if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive())
            return;
        // Pages that were never activated are passed over, so a page's OnOK can count on its
        // OnInitDialog having run.
        for (int index = 0; index < tabs_->count(); ++index) {
            if (PropertyPage* page = GetPage(index); page != nullptr && page->initialised())
                page->OnOK();
        }
        Dialog::OnOK();
        return;
    }
    // With both buttons disabled nothing happens and the sheet stays open.
    if (FindControl(this, kIdWizNext)->isEnabled())
        PressNext();
    else if (FindControl(this, kIdWizFinish)->isEnabled())
        PressFinish();
}

void PropertySheet::MoveTo(int index)
{
    if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive())
        return;
    // setCurrentIndex emits currentChanged before it returns. The flag tells OnCurrentChanged that
    // the page has already agreed, so OnKillActive is not asked twice for one move.
    moving_ = true;
    tabs_->setCurrentIndex(index);
    moving_ = false;
}

void PropertySheet::OnCurrentChanged(int index)
{
    // Pages become current while they are added; they are activated once
    // the sheet has opened.
    if (!opened_ || index == active_index_)
        return;
    if (!moving_) {
        // The tab widget has already switched: a refusal switches it back.
        PropertyPage* left = GetPage(active_index_);
        // With page 0 active and tab 2 clicked, index is 2 while active_index_ is still 0. A
        // refusal sets the tab widget back to 0, and the nested call returns early because 0
        // equals active_index_.
        if (left != nullptr && !left->OnKillActive()) {
            moving_ = true;
            tabs_->setCurrentIndex(active_index_);
            moving_ = false;
            return;
        }
    }
    Activate(index);
}

void PropertySheet::Activate(int index)
{
    // Recorded before the page is called, so that a page change made from within OnSetActive is
    // measured against this page.
    active_index_ = index;
    if (PropertyPage* page = GetPage(index)) {
        page->EnsureInitialised();
        page->OnSetActive();
    }
    // A page prepared now may show texts it did not have when the sheet
    // opened.
    if (isVisible())
        FitToContents(*this);
}

void PropertySheet::OnInitDialog()
{
    // A start page out of range leaves the tab widget's own choice. The signal this may send is
    // ignored, since opened_ is still false; the Activate below prepares the page.
    if (start_page_ >= 0 && start_page_ < tabs_->count())
        tabs_->setCurrentIndex(start_page_);
    LayOut();
    opened_ = true;
    Activate(tabs_->currentIndex());
}

void PropertySheet::LayOut()
{
    // The tab widget's hint holds the largest page design plus the tab bar
    // and frame.
    tabs_->setGeometry(kMargin, kMargin, tabs_->sizeHint().width(), tabs_->sizeHint().height());
    int button_height = 0;
    for (const QPushButton* button : buttons_)
        button_height = std::max(button_height, button->sizeHint().height());
    // QRect::bottom() and right() name the last pixel inside, hence the added 1 to get the edge.
    int button_top = tabs_->geometry().bottom() + 1 + kMargin;
    if (separator_ != nullptr) {
        separator_->setGeometry(kMargin, button_top, tabs_->width(), 2);
        button_top += 2 + kMargin;
    }
    int right = tabs_->geometry().right() + 1;
    // Placed from the right edge inwards. With the edge at 400 and Help hidden, 75 wide buttons
    // put Apply at 325, Cancel at 244 and OK at 163.
    for (auto button = buttons_.rbegin(); button != buttons_.rend(); ++button) {
        // isHidden is true only for buttons hidden on purpose; isVisible would be false for all of
        // them while the sheet itself is not yet shown.
        if ((*button)->isHidden())
            continue;
        const int width = std::max(75, (*button)->sizeHint().width());
        (*button)->setGeometry(right - width, button_top, width, button_height);
        right -= width + kButtonGap;
    }
    resize(tabs_->geometry().right() + 1 + kMargin, button_top + button_height + kMargin);
}
