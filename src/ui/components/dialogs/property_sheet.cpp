#include "ui/components/dialogs/property_sheet.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_page.h"

#include <QPushButton>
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
    const struct
    {
        const char* text;
        int id;
    } buttons[] = {{"OK", kIdOk}, {"Cancel", kIdCancel}, {"&Apply", kIdApplyNow}, {"Help", kIdHelp}};
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(tr(spec.text), this);
        SetControlId(button, spec.id);
        button->setAutoDefault(false);
        buttons_.push_back(button);
    }
    buttons_[0]->setDefault(true);
    buttons_[2]->setEnabled(false);
    buttons_[3]->hide();
    connect(buttons_[0], &QPushButton::clicked, this, [this] { OnOK(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { OnApply(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { OnHelp(); });
}

void PropertySheet::AddPage(PropertyPage* page)
{
    page->KeepDesignedSize();
    tabs_->addTab(page, page->caption());
}

int PropertySheet::GetPageCount() const
{
    return tabs_->count();
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    return qobject_cast<PropertyPage*>(tabs_->widget(index));
}

void PropertySheet::ShowHelpButton(bool show)
{
    buttons_[3]->setVisible(show);
}

void PropertySheet::OnInitDialog()
{
    if (start_page_ >= 0 && start_page_ < tabs_->count())
        tabs_->setCurrentIndex(start_page_);
    LayOut();
}

void PropertySheet::LayOut()
{
    // The tab widget's hint holds the largest page design plus the tab bar
    // and frame.
    tabs_->setGeometry(kMargin, kMargin, tabs_->sizeHint().width(), tabs_->sizeHint().height());
    int button_height = 0;
    for (const QPushButton* button : buttons_)
        button_height = std::max(button_height, button->sizeHint().height());
    const int button_top = tabs_->geometry().bottom() + 1 + kMargin;
    int right = tabs_->geometry().right() + 1;
    for (auto button = buttons_.rbegin(); button != buttons_.rend(); ++button) {
        if ((*button)->isHidden())
            continue;
        const int width = std::max(75, (*button)->sizeHint().width());
        (*button)->setGeometry(right - width, button_top, width, button_height);
        right -= width + kButtonGap;
    }
    resize(tabs_->geometry().right() + 1 + kMargin, button_top + button_height + kMargin);
}
