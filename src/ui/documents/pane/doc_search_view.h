#pragma once
// The document search form above the documents list: criteria on a text and
// the fields to look in, a user's role, a status, a date range, a size bound,
// documents marked for delete and letter case. Search hands one criteria
// record to the documents controller; Reset restores the defaults and
// empties the Search filter.
//
// The form lies in a scroll area. Its basic layout shows the text criteria
// and the buttons, the top share (basic ratio) of its full height; the
// advanced layout shows all of it. The full height is the form's size hint
// when it is built. The 29 controls carry their control ids as object names
// ("1313" ... "1319"); each date is a check box beside a date editor, ticked
// when it holds a date.
//
// Sizes that are not positive are our own misuse (fatal).
#include "ui/documents/pane/doc_search_criteria.h"

#include <QDate>
#include <QScrollArea>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace vc::documents {

class DocumentsPaneHost;

// A date that may be absent: a check box ticked when the editor's date counts.
class DocDatePicker : public QWidget
{
    Q_OBJECT

public:
    explicit DocDatePicker(QWidget* parent = nullptr);

    bool HasDate() const;
    QDate Date() const;
    void SetDate(const QDate& date);
    void ClearDate();
    QCheckBox& Box() const { return *box_; }
    QDateEdit& Editor() const { return *editor_; }

private:
    QCheckBox* box_;
    QDateEdit* editor_;
};

class CDocSearchView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kControlCount = 29;
    static constexpr int kAdvancedControlCount = 13;
    static constexpr std::uint32_t kSearchFilter = 103;

    // The 29 control ids in their order.
    static const std::array<int, kControlCount>& ControlIds();

    explicit CDocSearchView(QWidget* parent = nullptr);

    // Fills the three fixed drop lists (once).
    void InitControls();
    void SetSizes(int full_height, double basic_ratio);
    // The splitter whose first row holds the form; the Advanced button
    // resizes that row.
    void SetSplitter(QSplitter* splitter) { splitter_ = splitter; }
    void SetHost(DocumentsPaneHost* host) { host_ = host; }

    int FullHeight() const { return full_height_; }
    double BasicRatio() const { return basic_ratio_; }
    bool IsAdvanced() const { return advanced_; }
    // The form's height in the layout; fatal when the sizes are not positive.
    int LayoutHeight(bool advanced) const;

    void SetAdvanced(bool advanced);
    void FillUserChoiceCombo();
    void EnableControls();
    void DisableControls();
    bool HasFocus() const;

    DocSearchCriteria BuildCriteria() const;

    // The form's parts by control id (null for an id the form has not).
    QWidget* Control(int id) const;
    QWidget* Form() const { return form_; }

    // The size edit read as a signed 32-bit decimal number: leading blanks
    // and one sign, digits up to the first other character, none giving 0,
    // values beyond 32 bits saturating.
    static std::int32_t ReadSizeText(const QString& text);
    // Seconds since 1970 of local midnight at the start of the day.
    static std::int64_t LocalMidnight(const QDate& date);

protected:
    // The row may open or close while the pane is hidden: the form follows.
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildForm();
    void ResizeForm();
    void OnSearch();
    void OnReset();
    void OnAdvanced();
    void ApplyControlsEnabled(bool enabled);

    DocumentsPaneHost* host_ = nullptr;
    QSplitter* splitter_ = nullptr;
    bool advanced_ = false;
    int full_height_ = 0;
    double basic_ratio_ = 0.0;

    QWidget* form_ = nullptr;
    QWidget* top_part_ = nullptr;
    QGroupBox* advanced_group_ = nullptr;
    std::array<QWidget*, kControlCount> controls_{};
    QComboBox* role_ = nullptr;
    QComboBox* user_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* which_date_ = nullptr;
    DocDatePicker* from_ = nullptr;
    DocDatePicker* to_ = nullptr;
    QComboBox* size_bound_ = nullptr;
    QLineEdit* size_ = nullptr;
    QLineEdit* find_ = nullptr;
    QCheckBox* in_name_ = nullptr;
    QCheckBox* in_folder_ = nullptr;
    QCheckBox* in_description_ = nullptr;
    QCheckBox* in_content_ = nullptr;
    QCheckBox* in_notes_ = nullptr;
    QCheckBox* in_tasks_ = nullptr;
    QCheckBox* in_flags_ = nullptr;
    QCheckBox* in_version_descriptions_ = nullptr;
    QCheckBox* include_deleted_ = nullptr;
    QCheckBox* case_sensitive_ = nullptr;
    QPushButton* advanced_button_ = nullptr;
};

} // namespace vc::documents
