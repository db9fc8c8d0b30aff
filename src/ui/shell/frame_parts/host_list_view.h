#pragma once
// The list host: the right-hand pane above the log, holding the four area
// panes and showing the active one over its whole area; the others are
// hidden. The active type is -1 until set; every question that depends on it
// is fatal for a type outside 1 to 4 (our own misuse).
#include "ui/shell/frame_parts/area_pane.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vc::shell {

class CHostListView : public QWidget
{
    Q_OBJECT

public:
    using PaneFactory = std::function<std::unique_ptr<AreaPane>(AreaType area)>;

    // Makes the four panes (users, backup, messages, documents); without a
    // factory each area gets the placeholder.
    explicit CHostListView(const PaneFactory& make_pane = {}, QWidget* parent = nullptr);

    // 1 documents, 2 messages, 3 backup jobs, 4 users.
    void SetActiveType(std::int32_t type);
    std::int32_t GetActiveType() const { return active_type_; }
    // Documents and messages ask their panes; backup and users never edit labels.
    bool IsLabelEditing() const;
    std::unique_ptr<FilterStateData> GetFilterStateData() const;
    void SetFilterStateData(const FilterStateData& state);

    AreaPane& Pane(AreaType area) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    AreaPane& ActivePane(const char* function) const;

    std::int32_t active_type_ = -1;
    // Indexed by type - 1.
    std::array<AreaPane*, 4> panes_{};
};

} // namespace vc::shell
