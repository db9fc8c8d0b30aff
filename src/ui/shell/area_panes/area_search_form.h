#pragma once
// The base of the areas' search forms above their lists (documents and
// messages; a new area's form derives from it too). Written once here: the
// form in a scroll area; its basic top part with the text criteria (the
// Find line, the boxes for objects marked for delete and for letter case)
// and the Search, Reset, Advanced and Help buttons; the sizes and the
// layout heights (the basic layout shows the top share, the basic ratio, of
// the full height; the advanced layout all of it); the switch of layouts
// with the advanced controls' enabling; enabling the whole form; the
// controls by id (their ids are their object names); the lists of user
// names; the date range (each end a date that may be absent); and emptying
// the Search filter on Reset.
//
// The area builds its own controls into the form, names them in their
// order and says which of them belong to the advanced layout, places the
// two parts, builds its criteria and answers the three buttons.
//
// Sizes that are not positive are our own misuse (fatal, named after the
// area's class: "...::SetSizes", "...::GetSizes").
#include "ui/components/hyperlink/help_pages.h"

#include <QDate>
#include <QScrollArea>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vc::shell {

class CHostTreeView;

// A date that may be absent: a check box ticked when the editor's date counts.
class SearchDatePicker : public QWidget
{
    Q_OBJECT

public:
    explicit SearchDatePicker(QWidget* parent = nullptr);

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

class CAreaSearchForm : public QScrollArea
{
    Q_OBJECT

public:
    // Seconds since 1970 of local midnight at the start of the day.
    static std::int64_t LocalMidnight(const QDate& date);

    // Both positive, else fatal.
    void SetSizes(int full_height, double basic_ratio);
    int FullHeight() const { return full_height_; }
    double BasicRatio() const { return basic_ratio_; }
    bool IsAdvanced() const { return advanced_; }
    // The form's height in the layout; fatal when the sizes are not positive.
    int LayoutHeight(bool advanced) const;
    void SetAdvanced(bool advanced);
    // Enabling applies the current layout again, so the advanced controls
    // stay disabled in the basic layout.
    void EnableControls();
    void DisableControls();
    // The keyboard focus is in the form.
    bool HasFocus() const;

    // The form's parts by control id (null for an id the form has not).
    QWidget* Control(int id) const;
    QWidget* Form() const { return form_; }

protected:
    struct FormTexts
    {
        // The form's own id, as its object name.
        const char* form_id;
        // Names the fatal misuses.
        const char* class_name;
        // The title of the text criteria's group.
        const char* text_group;
        // The box that takes in objects marked for delete.
        const char* include_marked;
        HelpTopic help;
    };

    CAreaSearchForm(const FormTexts& texts, QWidget* parent);

    // --- building the form ---
    // The basic part and its column.
    QWidget& TopPart() const { return *top_part_; }
    QVBoxLayout& TopColumn() const { return *top_column_; }
    QGroupBox& TextGroup() const { return *text_group_; }
    // Empty but for what the area places: the Find line, the two boxes.
    QGridLayout& TextGrid() const { return *text_grid_; }
    QLabel& FindLabel() const { return *find_label_; }
    QLineEdit& FindEdit() const { return *find_; }
    QCheckBox& IncludeMarked() const { return *include_marked_; }
    // The date range's label and its two ends, placed by the area.
    QLabel& DateLabel() const { return *date_label_; }
    SearchDatePicker& FromDate() const { return *from_; }
    SearchDatePicker& ToDate() const { return *to_; }
    QCheckBox& CaseSensitive() const { return *case_sensitive_; }
    QPushButton& SearchButton() const { return *search_; }
    QPushButton& ResetButton() const { return *reset_; }
    QPushButton& AdvancedButton() const { return *advanced_button_; }
    // Puts the text group, once filled, and the buttons into the basic
    // part's column; the order the parts join the form is their Tab order.
    void FinishTopPart();
    // The controls in their order, and those the basic layout disables.
    void SetControls(std::vector<QWidget*> controls, std::vector<QWidget*> advanced);
    // Shows the form (its parts placed) at its size.
    void SetForm(int width, int height);

    template <typename T> static T* Named(T* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }
    // An editable list of names that takes in no typed entry.
    static QComboBox* NameList(int id);
    // The fixed entries, then the names by letters regardless of case;
    // nothing chosen and nothing typed.
    static void FillNameList(QComboBox& list, const QStringList& fixed, QStringList names);
    // The date range into the criteria: either end given sets the filter.
    template <class Criteria> void ReadDates(Criteria& criteria) const
    {
        if (from_->HasDate()) {
            criteria.date_filter = true;
            criteria.from_date_given = true;
            criteria.from_date = LocalMidnight(from_->Date());
        }
        if (to_->HasDate()) {
            criteria.date_filter = true;
            criteria.to_date_given = true;
            criteria.to_date = LocalMidnight(to_->Date());
        }
    }
    // Reset's end: the filter's search results go, the list is refilled
    // (refresh) and the tree's counts follow. The tree may be null.
    static void EmptySearchFilter(CHostTreeView* tree, std::uint32_t filter,
                                  const std::function<void()>& refresh);

    // The Advanced button's text and the advanced controls' enabling for
    // the current layout.
    void ShowLayout();

    // The buttons.
    virtual void OnSearch() = 0;
    virtual void OnReset() = 0;
    virtual void OnAdvanced() = 0;

    // The row may open or close while the pane is hidden: the form follows.
    void resizeEvent(QResizeEvent* event) override;

private:
    void ResizeForm();
    void ApplyControlsEnabled(bool enabled);

    const char* class_name_;
    bool advanced_ = false;
    int full_height_ = 0;
    double basic_ratio_ = 0.0;
    QWidget* form_;
    QWidget* top_part_;
    QVBoxLayout* top_column_;
    QGroupBox* text_group_;
    QGridLayout* text_grid_;
    QLabel* find_label_;
    QLineEdit* find_;
    QCheckBox* include_marked_;
    QCheckBox* case_sensitive_;
    QLabel* date_label_;
    SearchDatePicker* from_;
    SearchDatePicker* to_;
    QPushButton* search_;
    QPushButton* reset_;
    QPushButton* advanced_button_;
    QPushButton* help_;
    std::vector<QWidget*> controls_;
    std::vector<QWidget*> advanced_controls_;
};

} // namespace vc::shell
