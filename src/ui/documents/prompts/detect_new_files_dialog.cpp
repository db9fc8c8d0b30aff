/*
 * Shows one ticked row per detected file and hands back which rows the user left ticked. The
 * constructor builds the controls, but the rows are filled in OnInitDialog, from three parallel
 * lists whose common index is kept in each row. OnButton collects those indexes into chosen_ for
 * Import, or asks for confirmation on Ignore. Both OnButton and OnCancel store the layout before
 * the base class ends the prompt.
 */
#include "ui/documents/prompts/detect_new_files_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/images/system_image_list.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/prompts/prompt_pictograms.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kIndexRole = Qt::UserRole;

} // namespace

CDetectNewFilesDialog::CDetectNewFilesDialog(const QStringList& paths, const QStringList& names,
                                             const QStringList& folders, bool allow_ignore, QWidget* parent)
    : ResizableDocumentPrompt(parent, QStringLiteral("Vellumcrest - Detect New Work Files")), paths_(paths),
      names_(names), folders_(folders), list_(new CszListCtrl(this)),
      icons_(std::make_unique<CSystemImageList>())
{
    // OnInitDialog runs one counter, bounded by paths_ alone, over all three lists, so a shorter
    // names or folders list would be read past its end.
    VC_CHECK(paths.size() == names.size() && paths.size() == folders.size(),
             "CDetectNewFilesDialog::CDetectNewFilesDialog");
    setWindowIcon(PromptWindowIcon(PromptWindowPicture::DetectNewFiles));
    AddText(
        QStringLiteral("The following files were detected as possibly being new files that you may want to "
                       "import as documents."));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Document Name"), QStringLiteral("Work Folder")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    AddToColumn(list_, 1);

    auto* select_all = new QPushButton(QStringLiteral("Select All"), this);
    auto* select_none = new QPushButton(QStringLiteral("Select None"), this);
    // Push buttons in a QDialog are auto-default; without this, Enter with the focus on one of
    // these two would press it instead of Import.
    select_all->setAutoDefault(false);
    select_none->setAutoDefault(false);
    connect(select_all, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(select_none, &QPushButton::clicked, this, [this] { TickAll(false); });
    auto* selection_row = new QHBoxLayout;
    selection_row->addWidget(select_all);
    selection_row->addWidget(select_none);
    selection_row->addStretch();
    AddToColumn(selection_row);

    AddButton(QStringLiteral("Import"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Ignore"), kIdIgnore)->setEnabled(allow_ignore);
    AddCancelAndHelp();
}

CDetectNewFilesDialog::~CDetectNewFilesDialog() = default;

void CDetectNewFilesDialog::OnInitDialog()
{
    for (qsizetype i = 0; i < paths_.size(); ++i) {
        auto* row = new QTreeWidgetItem(list_, {names_[i], folders_[i]});
        // The position in the caller's lists, not in the view; ChosenIndexes hands these values
        // back.
        row->setData(0, kIndexRole, static_cast<int>(i));
        row->setCheckState(0, Qt::Checked);
        // Only the part after the last dot counts: "a.tar.gz" asks for the icon of "*.gz", and a
        // name without a dot for that of "*.".
        const QString extension = QFileInfo(paths_[i]).suffix();
        row->setIcon(0,
                     icons_->Icon(icons_->GetIconIndex(QStringLiteral("*.") + extension, true, false), true));
    }
    // Each side is at least this large: a hint of 400 by 500 becomes 520 by 500.
    resize(sizeHint().expandedTo(QSize(520, 340)));
    ResizableDocumentPrompt::OnInitDialog();
    // The proportional widths come first, as a start for the load that follows; the other way
    // round they would overwrite the stored widths.
    SetInitialColumnWidths();
    list_->LoadColumnWidths(kPromptSettingsSection, kDetectNewFilesListLayout);
    LoadPlacement(parentWidget(), kPromptSettingsSection, kDetectNewFilesPlacement);
}

void CDetectNewFilesDialog::SetInitialColumnWidths()
{
    // Two fifths and three fifths of what the rows have beside a scroll bar.
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    // The floor of 0 keeps a viewport narrower than the scroll bar from giving negative widths.
    const int width = std::max(0, list_->viewport()->width() - scroll_bar);
    list_->header()->setStretchLastSection(false);
    list_->header()->resizeSection(0, width * 2 / 5);
    // The second column gets the remainder instead of its own division, so no pixel is lost: 503
    // splits into 201 and 302.
    list_->header()->resizeSection(1, width - width * 2 / 5);
}

void CDetectNewFilesDialog::TickAll(bool ticked)
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CDetectNewFilesDialog::OnButton(int id)
{
    if (id == kPromptOk) {
        chosen_.clear();
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list_->topLevelItem(i);
            if (row->checkState(0) == Qt::Checked)
                chosen_.push_back(row->data(0, kIndexRole).toInt());
        }
    } else if (id == kIdIgnore) {
        // Any answer but Yes returns from here, before the layout is stored, and leaves the prompt
        // open.
        if (prompter().Prompt(this,
                              QStringLiteral("This will result in the new files being deleted.\n"
                                             "Do you wish to continue?"),
                              QStringLiteral("Vellumcrest"), PromptIcon::Warning,
                              PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
    }
    SaveLayout();
    ResizableDocumentPrompt::OnButton(id);
}

// Cancel does not pass through OnButton, so it needs its own call to SaveLayout.
void CDetectNewFilesDialog::OnCancel()
{
    SaveLayout();
    ResizableDocumentPrompt::OnCancel();
}

void CDetectNewFilesDialog::SaveLayout()
{
    CResize::SavePlacement(kPromptSettingsSection, kDetectNewFilesPlacement);
    list_->SaveColumnWidths(kPromptSettingsSection, kDetectNewFilesListLayout);
}
