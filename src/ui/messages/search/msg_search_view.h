#pragma once
// The message search form in the top row of the messages pane (an area
// search form): criteria on a text and where to look for it (subject,
// body), a sender, a recipient, a date range, the folders, messages marked
// for delete and letter case. Search hands one criteria record to the
// messages controller; Reset restores the defaults and empties the Search
// Messages filter; Advanced asks the pane to toggle the layout.
//
// The basic share of the designed height shows exactly the text criteria
// and the buttons, the rest exactly the advanced filters and the folders.
// The 22 controls carry their control ids as object names ("1313" ...
// "1319").
#include "ui/messages/pane/msg_search_form.h"
#include "ui/messages/search/msg_search_criteria.h"
#include "ui/shell/area_panes/area_search_form.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace vc::messages {

class CMsgSearchView : public shell::CAreaSearchForm, public MsgSearchForm
{
    Q_OBJECT

public:
    static constexpr int kControlCount = 22;
    static constexpr std::uint32_t kSearchFilter = 205;

    // The 22 control ids in their order.
    static const std::array<int, kControlCount>& ControlIds();

    explicit CMsgSearchView(QWidget* parent = nullptr);

    // --- MsgSearchForm ---
    QWidget& Widget() override { return *this; }
    int DesignedHeight() const override { return designed_height_; }
    void InitControls() override;
    void SetSizes(int full_height, double basic_ratio) override
    {
        CAreaSearchForm::SetSizes(full_height, basic_ratio);
    }
    void SetController(CMsgInterface* controller) override { controller_ = controller; }
    void SetHost(MsgSearchFormHost* host) override { host_ = host; }
    void SetAdvanced(bool advanced) override { CAreaSearchForm::SetAdvanced(advanced); }
    bool IsAdvanced() const override { return CAreaSearchForm::IsAdvanced(); }
    void ResetForm() override;
    void EnableForm() override { EnableControls(); }
    void DisableForm() override { DisableControls(); }

    // The criteria the form's controls give now.
    MessageSearchCriteria BuildCriteria() const;

protected:
    void OnSearch() override;
    void OnReset() override;
    void OnAdvanced() override;

private:
    CMsgInterface* controller_ = nullptr;
    MsgSearchFormHost* host_ = nullptr;
    int designed_height_ = 0;

    QComboBox* sender_ = nullptr;
    QComboBox* recipient_ = nullptr;
    QCheckBox* in_subject_ = nullptr;
    QCheckBox* in_body_ = nullptr;
    QRadioButton* all_folders_ = nullptr;
    QRadioButton* inbox_only_ = nullptr;
    QRadioButton* sent_only_ = nullptr;
};

} // namespace vc::messages
