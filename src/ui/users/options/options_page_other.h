#pragma once
// The "Other" page: automatic download of small items (the limit shown in KB,
// stored in bytes), the filters the tree shows, filter counts, the balloon
// choice of users coming online, and the nine streaming values.
//
// The streaming group is shown only when the profile's "Main Window
// Settings"/"Show Streaming Settings" is exactly "true"; hidden, its up-downs
// still hold the stored values (clamped to their ranges, the delta candidate
// in whole percent) and OK writes them back. The first edit of a streaming
// value in a dialog shows the reconnect balloon; a change takes effect at the
// next connection.
#include "ui/users/options/options_property_page.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vc::users {

class COptionsPageOther : public COptionsPropertyPage
{
    Q_OBJECT

public:
    static constexpr std::size_t kStreamingCount = 9;
    static constexpr std::size_t kFilterCount = 12;

    COptionsPageOther(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageOther() override;

    void OnOK() override;

    // The streaming up-downs in the order of the group, and the group.
    QSpinBox* StreamingControl(std::size_t index) const { return streaming_[index]; }
    QGroupBox* StreamingGroup() const { return streaming_group_; }
    // The filter ids of the list's rows, in list order.
    static std::vector<std::int32_t> OfferedFilters();

protected:
    void FillControls() override;

private:
    void BuildStreamingControls();
    void OnStreamingChanged(QSpinBox* control);
    void OnFilterRowChanged(QTreeWidgetItem* item);
    std::vector<std::int32_t> UntickedFilters() const;

    QCheckBox* auto_download_;
    QSpinBox* auto_download_limit_;
    QTreeWidget* filters_;
    QCheckBox* filter_counts_;
    QComboBox* online_balloons_;
    QGroupBox* streaming_group_ = nullptr;
    std::vector<QWidget*> streaming_texts_;
    std::array<QSpinBox*, kStreamingCount> streaming_{};
    bool reconnect_warned_ = true;
};

} // namespace vc::users
