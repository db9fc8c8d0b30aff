#pragma once
// The document search form above the documents list (an area search form):
// criteria on a text and the fields to look in, a user's role, a status, a
// date range, a size bound, documents marked for delete and letter case.
// Search hands one criteria record to the documents controller; Reset
// restores the defaults and empties the Search filter; Advanced resizes the
// splitter's search row to the other layout.
//
// The full height is the form's size hint when it is built. The 29 controls
// carry their control ids as object names ("1313" ... "1319"), the 13
// advanced filters first.
#include "ui/documents/pane/doc_search_criteria.h"
#include "ui/shell/area_panes/area_search_form.h"

#include <array>
#include <cstddef>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSplitter;

namespace vc::documents {

class DocumentsPaneHost;

class CDocSearchView : public shell::CAreaSearchForm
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
    // The splitter whose first row holds the form; the Advanced button
    // resizes that row.
    void SetSplitter(QSplitter* splitter) { splitter_ = splitter; }
    void SetHost(DocumentsPaneHost* host) { host_ = host; }

    void FillUserChoiceCombo();

    DocSearchCriteria BuildCriteria() const;

    // The size edit read as a signed 32-bit decimal number: leading blanks
    // and one sign, digits up to the first other character, none giving 0,
    // values beyond 32 bits saturating.
    static std::int32_t ReadSizeText(const QString& text);

protected:
    void OnSearch() override;
    void OnReset() override;
    void OnAdvanced() override;

private:
    DocumentsPaneHost* host_ = nullptr;
    QSplitter* splitter_ = nullptr;

    QComboBox* role_ = nullptr;
    QComboBox* user_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* which_date_ = nullptr;
    QComboBox* size_bound_ = nullptr;
    QLineEdit* size_ = nullptr;
    // The fields the text is looked for in, in their order on the form.
    static constexpr std::size_t kTextFieldCount = 8;
    std::array<QCheckBox*, kTextFieldCount> text_fields_{};
};

} // namespace vc::documents
