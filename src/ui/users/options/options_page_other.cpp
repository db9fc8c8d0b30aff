/*
 * Builds a settings page largely from two constant tables, loads it from the options copy and
 * writes it back on OK. The constructor creates the controls and connects their signals,
 * FillControls later puts in the stored values, and OnOK reads the controls again. A filter row
 * carries its id in its item data, while a streaming value is tied to its up-down by the index
 * both share. Edits in between only tell the base class that something changed; the options are
 * written in OnOK alone.
 */
#include "ui/users/options/options_page_other.h"

#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/profile/profile.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace vc::users {

namespace {

using Items = COptions::StoredItems;

struct FilterRow
{
    const char* text;
    int image;
    // The id is what the options are asked about and what OnOK hands back, so it identifies the
    // filter, not the row's position.
    std::int32_t id;
};

// Table order is the order of the rows on screen and of OfferedFilters. The ids must be distinct,
// because OnFilterRowChanged drops duplicates from the stored ids only.
constexpr FilterRow kFilterRows[COptionsPageOther::kFilterCount] = {
    {"Flagged Messages", 25, 204}, {"Search Messages", 24, 205},    {"Deleted Messages", 16, 203},
    {"Unread Documents", 14, 107}, {"Locked By Me", 10, 105},       {"Flagged Documents", 13, 106},
    {"Incomplete Tasks", 8, 104},  {"Transfer Documents", 19, 110}, {"Download Documents", 18, 109},
    {"Search Documents", 6, 103},  {"All Documents", 5, 102},       {"Deleted Documents", 15, 108},
};

// One line of the streaming group; building, filling and saving all loop over these entries by
// index.
struct StreamingValue
{
    const char* label;
    // An empty unit gets no caption; the pointer must not be null, because BuildStreamingControls
    // reads its first character.
    const char* unit;
    std::uint32_t Items::*field; // null: the delta candidate, a fraction
    // The bounds are in the displayed unit and become the range of the up-down, so a stored value
    // outside them is shown, and saved by OK, as the nearer bound.
    int minimum;
    int maximum;
};

// The explicit array size means that a missing entry would still compile as a zeroed one with a
// null unit, so kStreamingCount has to change together with the table.
constexpr StreamingValue kStreamingValues[COptionsPageOther::kStreamingCount] = {
    {"Upload Chunk Size", "KB", &Items::upload_chunk_kb, 16, 1024},
    {"Download Chunk Size", "KB", &Items::download_chunk_kb, 16, 1024},
    {"Upload Memory Limit", "MB", &Items::upload_memory_mb, 1, 64},
    {"Recon. Chunk Size", "KB", &Items::reconstruction_chunk_kb, 16, 1024},
    {"Recon. Memory Limit", "MB", &Items::reconstruction_memory_mb, 1, 64},
    {"Delta Candidate", "%", nullptr, 1, 100},
    {"Delta Key Size", "", &Items::delta_key_size, 4, 10},
    {"Delta Window Size", "KB", &Items::delta_window_kb, 32, 1024},
    {"Delta Windows", "", &Items::delta_windows, 1, 10},
};

constexpr int kFilterIdRole = Qt::UserRole;
constexpr std::uint32_t kKilobyte = 1024;

// A stored value beyond what an up-down holds shows as its nearest bound.
int SpinPosition(double value)
{
    // Clamping comes before the cast because a double beyond the range of int must not be
    // converted. A stored 4000000000 becomes 1000000000 here, and an up-down that ends at 1024
    // then lowers it to 1024.
    return static_cast<int>(std::clamp(value, -1.0, 1.0e9));
}

} // namespace

COptionsPageOther::COptionsPageOther(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kOtherTab), sheet, options)
{
    using namespace vc::security;
    AddGroup(this, QStringLiteral("Auto-Download"), QRect(10, 4, 405, 50));
    auto_download_ = AddCheckBox(this, kIdAutoDownload, QStringLiteral("Download items smaller than"),
                                 QRect(20, 24, 200, 22));
    auto_download_limit_ = AddNumberSpin(this, kIdAutoDownloadLimit, 1, 1024, QRect(225, 24, 70, 22));
    AddCaption(this, QStringLiteral("KB"), QRect(300, 24, 40, 22));
    // The clicked signal comes from the user only, not from setChecked, so FillControls has to set
    // the enabled state of the limit itself.
    connect(auto_download_, &QCheckBox::clicked, this, [this] {
        auto_download_limit_->setEnabled(auto_download_->isChecked());
        ReportChange();
    });
    ReportOnCommand(auto_download_limit_);

    AddGroup(this, QStringLiteral("Filters to display in tree"), QRect(10, 60, 200, 250));
    CszListCtrl* filters = AddReportList(this, kIdFilterList, QRect(20, 80, 180, 190));
    filters_ = filters;
    filters_->setSelectionBehavior(QAbstractItemView::SelectRows);
    filters_->setHeaderLabels({QStringLiteral("Filter Name")});
    // The only column leaves room for a vertical scroll bar, so that its appearance does not force
    // a horizontal one.
    filters_->setColumnWidth(0, filters_->contentsRect().width() -
                                    filters_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const VellumcrestImageList images(0);
    for (const FilterRow& row : kFilterRows) {
        auto* item = new QTreeWidgetItem(filters_, {QString::fromLatin1(row.text)});
        item->setIcon(0, QIcon(images.Image(row.image)));
        item->setData(0, kFilterIdRole, row.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        item->setToolTip(0, QString::fromLatin1(row.text));
    }
    // Connected only after the rows are built, since setting an icon, a tick or a tooltip on an
    // item already in the tree also raises itemChanged.
    connect(filters_, &QTreeWidget::itemChanged, this, &COptionsPageOther::OnFilterRowChanged);
    filter_counts_ =
        AddCheckBox(this, kIdShowFilterCounts, QStringLiteral("Show filter counts"), QRect(20, 278, 180, 22));
    ReportOnCommand(filter_counts_);

    AddGroup(this, QStringLiteral("Systray notification balloons for online users"), QRect(10, 316, 405, 50));
    online_balloons_ = AddBalloonChoice(this, kIdOnlineUserBalloons, QRect(20, 336, 385, 22));
    ReportOnCommand(online_balloons_);

    BuildStreamingControls();
    resize(425, 374);
}

COptionsPageOther::~COptionsPageOther() = default;

// Creates a caption, an up-down and, where there is one, a unit for each table entry, 25 pixels
// apart: index 0 sits at 80 and index 8 at 280, which still ends inside the group at 310. The
// captions are kept in streaming_texts_ because they are children of the page, not of the group
// box, so hiding the group does not hide them.
void COptionsPageOther::BuildStreamingControls()
{
    using namespace vc::security;
    streaming_group_ = AddGroup(this, QStringLiteral("Streaming Settings"), QRect(215, 60, 200, 250));
    for (std::size_t index = 0; index < kStreamingCount; ++index) {
        const StreamingValue& value = kStreamingValues[index];
        const int top = 80 + static_cast<int>(index) * 25;
        streaming_texts_.push_back(
            AddCaption(this, QString::fromLatin1(value.label), QRect(222, top, 100, 22)));
        QSpinBox* spin = AddNumberSpin(this, 0, value.minimum, value.maximum, QRect(325, top, 55, 22));
        // Replaces the name "0" that AddNumberSpin derives from the id, which all nine controls
        // would otherwise share.
        spin->setObjectName(QString::fromLatin1(value.label));
        streaming_[index] = spin;
        if (*value.unit != '\0')
            streaming_texts_.push_back(
                AddCaption(this, QString::fromLatin1(value.unit), QRect(383, top, 28, 22)));
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { OnStreamingChanged(spin); });
    }
}

void COptionsPageOther::FillControls()
{
    const Items& items = Options().Items();
    auto_download_->setChecked(items.automatic_download);
    // The integer division drops a part of a kilobyte, so 1536 stored bytes show as 1.
    auto_download_limit_->setValue(SpinPosition(items.automatic_download_limit / kKilobyte));
    auto_download_limit_->setEnabled(items.automatic_download);

    for (std::size_t index = 0; index < kStreamingCount; ++index) {
        const StreamingValue& value = kStreamingValues[index];
        // Rounded rather than cut: a fraction this page stored (the percent
        // times 0.01) may lie just below the percent it came from.
        const double shown =
            value.field ? static_cast<double>(items.*value.field) : std::round(items.delta_candidate * 100.0);
        // Rounding matters for a value such as 29 percent: 0.29 times 100 gives slightly less than
        // 29 in a double, and a plain cast would show 28.
        streaming_[index]->setValue(SpinPosition(shown));
    }
    const bool show_streaming = Profile().GetProfileString(QStringLiteral("Main Window Settings"),
                                                           QStringLiteral("Show Streaming Settings"),
                                                           QStringLiteral("false")) == QStringLiteral("true");
    if (!show_streaming) {
        streaming_group_->hide();
        for (QWidget* text : streaming_texts_)
            text->hide();
        for (QSpinBox* spin : streaming_) {
            spin->hide();
            // Disabling does not clear the value, so OnOK can still read the up-down while it is
            // hidden.
            spin->setEnabled(false);
        }
    }

    // Without the blocker each tick set below would run OnFilterRowChanged on a half-filled list.
    // It silences the list until the function returns.
    const QSignalBlocker quiet(filters_);
    for (int row = 0; row < filters_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = filters_->topLevelItem(row);
        const bool hidden = Options().IsFilterHidden(item->data(0, kFilterIdRole).toInt());
        item->setCheckState(0, hidden ? Qt::Unchecked : Qt::Checked);
    }
    filter_counts_->setChecked(items.show_filter_counts);
    // A stored value that matches no item leaves the box without a selection; OnOK then falls back
    // to the stored value and so preserves it.
    SelectItemData(*online_balloons_, items.user_online_balloons);
    // The member starts as true and is cleared only here, after the up-downs have been filled, so
    // the reconnect balloon is still available for the first edit by the user.
    reconnect_warned_ = false;
}

void COptionsPageOther::OnStreamingChanged(QSpinBox* control)
{
    // This check must come before the balloon, or filling the controls would show it and use it
    // up.
    if (IsInitialising())
        return;
    if (!reconnect_warned_) {
        WarnAtControl(
            control, QStringLiteral("Reconnect to Vellumcrest"),
            QStringLiteral("You will have to reconnect to Vellumcrest for this change to take effect."));
        reconnect_warned_ = true;
    }
    ReportChange();
}

// Compares the unticked rows with the stored hidden ids as sets, because itemChanged is raised for
// other item data as well as for ticks. With 204 and 107 unticked the list yields 204, 107 in row
// order, and sorting makes it equal to a stored 107, 204. Ticking a row back to its stored state
// reports nothing new, but it does not withdraw a change already reported.
void COptionsPageOther::OnFilterRowChanged(QTreeWidgetItem*)
{
    std::vector<std::int32_t> unticked = UntickedFilters();
    std::vector<std::int32_t> stored;
    Options().GetHiddenFilters(stored);
    std::sort(unticked.begin(), unticked.end());
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    if (unticked != stored)
        ReportChange();
}

// Returns the ids in row order, which is why the caller that compares them sorts first.
std::vector<std::int32_t> COptionsPageOther::UntickedFilters() const
{
    std::vector<std::int32_t> ids;
    for (int row = 0; row < filters_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = filters_->topLevelItem(row);
        if (item->checkState(0) != Qt::Checked)
            ids.push_back(item->data(0, kFilterIdRole).toInt());
    }
    return ids;
}

std::vector<std::int32_t> COptionsPageOther::OfferedFilters()
{
    std::vector<std::int32_t> ids;
    for (const FilterRow& row : kFilterRows)
        ids.push_back(row.id);
    return ids;
}

void COptionsPageOther::OnOK()
{
    COptions& options = Options();
    options.SetItem(&Items::automatic_download, auto_download_->isChecked());
    // The limit is saved even when the box is unticked. Its largest value, 1024 KB, is 1048576
    // bytes and fits the 32-bit item.
    options.SetItem(&Items::automatic_download_limit,
                    static_cast<std::uint32_t>(auto_download_limit_->value()) * kKilobyte);
    for (std::size_t index = 0; index < kStreamingCount; ++index) {
        const StreamingValue& value = kStreamingValues[index];
        const int position = streaming_[index]->value();
        // A null field marks the delta candidate, whose percent goes back as a fraction: 29 is
        // stored as 0.29.
        if (value.field)
            options.SetItem(value.field, static_cast<std::uint32_t>(position));
        else
            options.SetItem(&Items::delta_candidate, position / 100.0);
    }
    options.SetHiddenFilters(UntickedFilters());
    options.SetItem(&Items::show_filter_counts, filter_counts_->isChecked());
    options.SetItem(&Items::user_online_balloons,
                    SelectedItemData(*online_balloons_, options.Items().user_online_balloons));
}

} // namespace vc::users
