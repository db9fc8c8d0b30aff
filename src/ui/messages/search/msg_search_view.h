#pragma once
// The message search form in the top row of the messages pane: criteria on
// a text and where to look for it (subject, body), a sender, a recipient, a
// date range, the folders, messages marked for delete and letter case.
// Search hands one criteria record to the messages controller; Reset
// restores the defaults and empties the Search Messages filter; Advanced
// asks the pane to toggle the layout.
//
// The form lies in a scroll area. Its basic layout shows the text criteria
// and the buttons, the top share (basic ratio) of its full height; the
// advanced layout shows all of it. The 22 controls carry their control ids
// as object names ("1313" ... "1319"); each date is a check box beside a
// date editor, ticked when it holds a date.
//
// Sizes that are not positive are our own misuse (fatal).
#include "ui/messages/pane/msg_search_form.h"
#include "ui/messages/search/msg_search_criteria.h"

#include <QScrollArea>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vc::documents {
class DocDatePicker;
}

namespace vc::messages {

class CMsgSearchView : public QScrollArea, public MsgSearchForm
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
    void SetSizes(int full_height, double basic_ratio) override;
    void SetController(CMsgInterface* controller) override { controller_ = controller; }
    void SetHost(MsgSearchFormHost* host) override { host_ = host; }
    void SetAdvanced(bool advanced) override;
    bool IsAdvanced() const override { return advanced_; }
    void ResetForm() override;
    void EnableForm() override;
    void DisableForm() override;

    int FullHeight() const { return full_height_; }
    double BasicRatio() const { return basic_ratio_; }
    // The form's height in the layout; fatal when the sizes are not positive.
    int LayoutHeight(bool advanced) const;

    // The criteria the form's controls give now.
    MessageSearchCriteria BuildCriteria() const;

    // The form's parts by control id (null for an id the form has not).
    QWidget* Control(int id) const;
    QWidget* Form() const { return form_; }

protected:
    // The row may open or close while the pane is hidden: the form follows.
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildForm();
    void ResizeForm();
    void ApplyLayoutEnabling();
    void ApplyControlsEnabled(bool enabled);
    void OnSearch();
    void OnReset();
    void OnAdvanced();

    CMsgInterface* controller_ = nullptr;
    MsgSearchFormHost* host_ = nullptr;
    bool advanced_ = false;
    int full_height_ = 0;
    double basic_ratio_ = 0.0;
    int designed_height_ = 0;

    QWidget* form_ = nullptr;
    std::array<QWidget*, kControlCount> controls_{};
    QComboBox* sender_ = nullptr;
    QComboBox* recipient_ = nullptr;
    vc::documents::DocDatePicker* from_ = nullptr;
    vc::documents::DocDatePicker* to_ = nullptr;
    QLineEdit* find_ = nullptr;
    QCheckBox* in_subject_ = nullptr;
    QCheckBox* in_body_ = nullptr;
    QRadioButton* all_folders_ = nullptr;
    QRadioButton* inbox_only_ = nullptr;
    QRadioButton* sent_only_ = nullptr;
    QCheckBox* include_marked_ = nullptr;
    QCheckBox* case_sensitive_ = nullptr;
    QPushButton* advanced_button_ = nullptr;
};

} // namespace vc::messages
