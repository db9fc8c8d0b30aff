/*
 * Shows documents as list rows, each found again by its object id kept as the row's user data.
 * FillRow turns a document's data into cell texts, images, sizes and progress, and writes them
 * only when its comparison with the cells finds a difference. The tool tip is built from those
 * cells, so their markers, such as -1 for no value, matter to both. Double clicks and renames are
 * handed to the host, which carries them out. Type texts and icons are cached by extension, which
 * keeps repeated fills cheap.
 */
#include "ui/documents/pane/doc_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/list/list_display.h"
#include "ui/components/profile/profile.h"
#include "ui/components/shell/file_types.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/pane/doc_menu.h"
#include "ui/documents/pane/doc_row_cells.h"
#include "ui/documents/pane/documents_pane_host.h"

#include <QDateTime>
#include <array>
#include <cmath>
#include <ctime>

namespace vc::documents {

namespace {

// An entry's position is its column number, so the order must agree with the kCol constants.
// Timestamp stays last because DocListTraits leaves it out by taking a shorter run from the front.
constexpr std::array<shell::AreaListColumn, kDocColumnCountWithTimestamp> kDocColumns = {{
    {"Document Name", ColumnText, 0, 150, true, false},
    {"Type", ColumnText, -1, 95, true, false},
    {"Tasks", ColumnImage, 1, -1, true, false},
    {"Notes", ColumnImage, 11, -1, true, false},
    {"Flag", ColumnImage, 16, -1, true, false},
    {"Working File on Disk", ColumnImage, 29, -1, true, false},
    {"Unread Share List", ColumnImage, 49, -1, true, false},
    {"Locked By", ColumnText, 3, 90, true, false},
    {"Total Size", ColumnSize, -1, 80, false, false},
    {"Download Size", ColumnSize, -1, 85, false, false},
    {"Upload", ColumnProgress, -1, 60, false, false},
    {"Download", ColumnProgress, -1, 60, false, false},
    {"Access Level", ColumnText, -1, 80, true, false},
    {"Folder", ColumnText, -1, 95, true, false},
    {"Last Modified", ColumnDateTime, -1, 140, false, false},
    {"Modified By", ColumnText, -1, 80, true, false},
    {"Status", ColumnText, -1, 55, true, false},
    {"Timestamp", ColumnInteger, -1, 85, true, false},
}};

shell::AreaListTraits DocListTraits(bool timestamp_column)
{
    shell::AreaListTraits traits;
    traits.columns = std::span<const shell::AreaListColumn>(kDocColumns)
                         .first(static_cast<std::size_t>(timestamp_column ? kDocColumnCountWithTimestamp
                                                                          : kDocColumnCount));
    traits.sort_column = kColName;
    traits.ascending = true;
    traits.tie_break_column = 0;
    traits.widen_to_titles = true;
    traits.layout_section = "Document Type Settings";
    traits.layout_entry = "Document List";
    traits.menu = kDocumentRowMenu;
    traits.selection_generation = true;
    traits.filter_state = shell::RowIdsStateKindOf<DocFilterStateData, &IsDocumentsFilter>();
    traits.class_name = "CDocListView";
    return traits;
}

// Only the exact text "true" switches the column on; a missing entry counts as "false".
bool ReadTimestampFlag()
{
    return Profile().GetProfileString(QStringLiteral("Main Window Settings"),
                                      QStringLiteral("Show Timestamp Column"),
                                      QStringLiteral("false")) == QStringLiteral("true");
}

// Progress as the cell keeps it (a float), in thousandths.
int Thousandths(double value)
{
    // Both sides of a comparison pass through float, because the cell's value has already lost the
    // digits a float cannot hold. The cast then cuts off the rest: 0.5001 and 0.5004 both give
    // 500, and the marker -1.0 gives -1000.
    return static_cast<int>(static_cast<double>(static_cast<float>(value)) * 1000.0);
}

// Progress that stays within the same thousandth counts as unchanged, so small steps of a transfer
// do not rewrite the row.
bool SameProgress(std::pair<double, double> cell, double first, double second)
{
    return Thousandths(cell.first) == Thousandths(first) && Thousandths(cell.second) == Thousandths(second);
}

QString PercentText(double value)
{
    // The sign is dropped: -0.25 reads "25.0%".
    const double absolute = std::fabs(value);
    QString text = QString::asprintf("%0.1f%%", absolute * 100.0);
    // Rounding must not announce the end too early: 0.9996 would print as "100.0%" and is shown as
    // "99.9%" instead.
    if (absolute < 1.0 && text == QStringLiteral("100.0%"))
        text = QStringLiteral("99.9%");
    return text;
}

// The text as UTF-8 into a reused buffer (plain ASCII without a copy of its own).
void AssignUtf8(std::string& out, QStringView text)
{
    out.clear();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            // The first character outside ASCII gives up the quick way; the whole text is
            // converted and replaces what was gathered so far.
            out = text.toString().toStdString();
            return;
        }
        out.push_back(static_cast<char>(c.unicode()));
    }
}

// Joins the folders with "\", so "Plans" and "Old" give "Plans\Old". A character outside ASCII
// stops both loops through the flag, and the text is then built anew by DocumentFolderText.
void AssignFolderText(std::string& out, const QStringList& folders)
{
    bool ascii = true;
    out.clear();
    for (qsizetype i = 0; i < folders.size() && ascii; ++i) {
        if (i > 0)
            out.push_back('\\');
        for (const QChar c : folders[i]) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            out.push_back(static_cast<char>(c.unicode()));
        }
    }
    if (!ascii)
        out = DocumentFolderText(folders).toStdString();
}

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

// The setting is read before the base class is built, because the set of columns is part of the
// traits handed to its constructor.
CDocListView::CDocListView(QWidget* parent) : CDocListView(ReadTimestampFlag(), parent) {}

CDocListView::CDocListView(bool timestamp_column, QWidget* parent)
    : CAreaListView(DocListTraits(timestamp_column), ListStyleEditLabels, parent),
      timestamp_column_(timestamp_column)
{
    // The first callback may refuse the edit, the second receives its result. Both hold this
    // view's address, so they must not be called once the view is gone.
    GetListCtrl().SetLabelEditCallbacks(
        [this](int row) { return OnBeginLabelEdit(row); },
        [this](int, const std::optional<QString>& text) { OnEndLabelEdit(text); });
}

CDocListView::~CDocListView()
{
    // The drag image has no parent and the override cursor belongs to the application, so both
    // would outlast the view. The clean-up also uses the list control and the host, which must
    // still exist at this point.
    if (dragging_)
        OnCaptureLost();
}

void CDocListView::SetHost(DocumentsPaneHost* host)
{
    host_ = host;
    SetAreaHost(host);
}

void CDocListView::OnSelectionChanged()
{
    if (host_ != nullptr)
        host_->GetStatusText();
}

// The text is worked out from the first name seen with an extension and reused for later ones, so
// it may depend on the extension alone. Names without a dot and names ending in one share the
// entry of the empty extension.
const std::string& CDocListView::TypeText(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    auto found = type_texts_.find(extension);
    if (found == type_texts_.end())
        found = type_texts_.insert(extension, DocumentTypeText(name, &GetFileTypeName).toStdString());
    // Refers into the cache, so a caller should use it before asking for another type, which may
    // insert an entry.
    return *found;
}

int CDocListView::NameImage(const QString& name)
{
    // The image list keys its icons by the extension of the trimmed name
    // (the whole name when it has no '.'); names with an extension share one
    // lookup here.
    const QString trimmed = name.trimmed();
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    // Such a name is its own key in the image list, so it is asked for each time and stays out of
    // the cache here.
    if (dot < 0)
        return NewNameImage(trimmed);
    const QString extension = trimmed.mid(dot + 1);
    if (const auto found = name_images_.constFind(extension); found != name_images_.constEnd())
        return *found;
    const int index = NewNameImage(trimmed);
    name_images_.insert(extension, index);
    return index;
}

int CDocListView::NewNameImage(const QString& name)
{
    const int index = ImageList().GetFileIconIndex(name, true, false);
    // Follows each lookup because that may have brought in a new icon, and the list must know it
    // before a cell uses the index.
    SyncImageList();
    return index;
}

// ---- rows ----

void CDocListView::FillRow(const DocumentRowData& data)
{
    // The object id decides between updating and adding: a document already listed keeps its row,
    // an unknown one gets a new row marked with its id.
    CVellumListCtrl& list = GetListCtrl();
    const auto user_data = static_cast<std::uint64_t>(data.object_id);
    int row = list.FindRow(user_data);
    const bool new_row = row == -1;
    if (new_row) {
        row = list.AddRow();
        list.SetRowUserData(row, user_data);
        NoteSelectionChange();
    }

    const DocRowImages images = ComputeRowImages(data);
    // Reused buffers: an unchanged row costs no allocation for its texts.
    std::string& name = name_text_;
    AssignUtf8(name, data.name);
    const std::string& type = TypeText(data.name);
    std::string& folder = folder_text_;
    AssignFolderText(folder, data.folders);
    std::string& access = access_text_;
    AssignUtf8(access, data.access_level);
    std::string& modifier = modifier_text_;
    AssignUtf8(modifier, data.modifier);
    const std::int32_t name_image = NameImage(data.name);
    // A size of 0 is kept as -1, meaning nothing to show. The change is made before the comparison
    // below, since the cell holds -1 and a plain 0 would look different on every call.
    const std::int64_t download_size = data.download_size == 0 ? -1 : data.download_size;

    if (!new_row) {
        // Compares with the cells themselves, each value in the form in which it is written below.
        // A new row skips this, as its cells have yet to be filled. A value that is to cause a
        // rewrite by itself has to be tested here as well as set below.
        const bool same =
            list.GetRowBold(row) == data.bold && list.GetItemImage(row, kColTasks) == images.tasks &&
            list.GetItemImage(row, kColNotes) == images.notes &&
            list.GetItemImage(row, kColFlag) == images.flag &&
            list.GetItemImage(row, kColWorkingFile) == images.working_file &&
            list.GetItemImage(row, kColUnreadShareList) == images.unread_share_list &&
            list.GetItemImage(row, kColLockedBy) == images.locked_by &&
            list.GetItemImage(row, kColName) == name_image && list.ItemTextEquals(row, kColName, name) &&
            list.ItemTextEquals(row, kColType, type) && list.ItemTextEquals(row, kColAccessLevel, access) &&
            list.ItemTextEquals(row, kColFolder, folder) &&
            list.ItemTextEquals(row, kColModifiedBy, modifier) &&
            list.GetItemSize(row, kColTotalSize) == data.total_size &&
            list.GetItemImage(row, kColTotalSize) == images.total_size &&
            list.GetItemSize(row, kColDownloadSize) == download_size &&
            list.GetItemImage(row, kColDownloadSize) == images.download_size &&
            SameProgress(list.GetItemProgress(row, kColUpload), data.upload_progress,
                         data.upload_resumed_from) &&
            SameProgress(list.GetItemProgress(row, kColDownload), data.download_progress, -1.0) &&
            list.GetItemDate(row, kColLastModified) == data.last_modified;
        if (same)
            return;
    }

    list.SetRowBold(row, data.bold);
    list.SetImage(row, kColTasks, images.tasks);
    list.SetImage(row, kColNotes, images.notes);
    list.SetImage(row, kColFlag, images.flag);
    list.SetImage(row, kColWorkingFile, images.working_file);
    list.SetImage(row, kColUnreadShareList, images.unread_share_list);
    list.SetImage(row, kColLockedBy, images.locked_by);
    list.SetText(row, kColLockedBy, data.lock_holder.toStdString());
    list.SetImage(row, kColName, name_image);
    list.SetText(row, kColName, name);
    list.SetText(row, kColType, type);
    list.SetImage(row, kColTotalSize, images.total_size);
    list.SetSize(row, kColTotalSize, data.total_size);
    list.SetImage(row, kColDownloadSize, images.download_size);
    list.SetSize(row, kColDownloadSize, download_size);
    list.SetProgress(row, kColUpload, data.upload_progress, data.upload_resumed_from);
    // The second figure is the resumed part, which only uploads have; -1.0 stands for none, and
    // the comparison above uses the same.
    list.SetProgress(row, kColDownload, data.download_progress, -1.0);
    list.SetText(row, kColAccessLevel, access);
    list.SetText(row, kColFolder, folder);
    // Another user's status, as a cell shows it (the rule for outside text).
    list.SetText(row, kColStatus, ShownOutsideText(data.status).toStdString());
    list.SetDate(row, kColLastModified, data.last_modified);
    list.SetText(row, kColModifiedBy, modifier);
    // Without the option the list was built without this column, so there is no cell to set.
    if (timestamp_column_)
        list.SetInteger(row, kColTimestamp, data.timestamp);
}

// ---- tool tip ----

void CDocListView::GetToolTipText(int row, int /*column*/, QString& text)
{
    const CVellumListCtrl& list = GetListCtrl();
    // A row out of range leaves the caller's text as it was.
    if (row < 0 || row >= list.GetRowCount())
        return;
    QStringList lines;
    auto line = [this, &lines](int column, const QString& value) {
        lines.append(ColumnTitle(column) + QStringLiteral(": ") + value);
    };
    auto cell = [&list, row](int column) { return QString::fromStdString(list.GetItemText(row, column)); };

    line(kColName, cell(kColName));

    QStringList unread;
    // Bold is how FillRow marks a document with unread versions; the other unread parts are told
    // from the images of their cells.
    if (list.GetRowBold(row))
        unread.append(QStringLiteral("version(s)"));
    if (list.GetItemImage(row, kColUnreadShareList) == kImageUnreadShareList)
        unread.append(QStringLiteral("share list"));
    if (list.GetItemImage(row, kColNotes) == kImageNotesUnread)
        unread.append(QStringLiteral("note(s)"));
    if (const std::int32_t tasks = list.GetItemImage(row, kColTasks);
        tasks == kImageTasksUnread || tasks == kImageTasksOverdueUnread)
        unread.append(QStringLiteral("task(s)"));
    if (!unread.isEmpty())
        lines.append(QStringLiteral("Unread: ") + unread.join(QStringLiteral(", ")));

    line(kColType, cell(kColType));

    const std::int32_t lock_image = list.GetItemImage(row, kColLockedBy);
    if (lock_image == kImageNone) {
        line(kColLockedBy, QStringLiteral("(not locked)"));
    } else {
        QString holder = cell(kColLockedBy);
        const QString me = host_ != nullptr ? host_->GetCurrentUserName() : QString();
        // Only a lock held under the current user's name, compared without regard to case, is
        // marked as local or remote. With no host or no user name the holder is shown as it
        // stands.
        if (!me.isEmpty() && holder.compare(me, Qt::CaseInsensitive) == 0) {
            if (lock_image == kImageLockedHere)
                holder += QStringLiteral(" (local)");
            else if (lock_image == kImageLockedElsewhere)
                holder += QStringLiteral(" (remote)");
            else
                VC_FATAL_TEXT("CDocListView::GetToolTipText", "unexpected lock image");
        }
        line(kColLockedBy, holder);
    }

    const std::int64_t now = Now();
    line(kColTotalSize,
         QString::fromStdString(ListValueText(ColumnSize, list.GetItemSize(row, kColTotalSize), now)));
    // Leaves the line out for the -1 that FillRow stores in place of 0.
    if (const std::int64_t download = list.GetItemSize(row, kColDownloadSize); download > 0)
        line(kColDownloadSize, QString::fromStdString(ListValueText(ColumnSize, download, now)));

    // An exact comparison works because -1.0 survives the cell's float unchanged.
    if (const double download = list.GetItemProgress(row, kColDownload).first; download != -1.0)
        line(kColDownload, PercentText(download));
    if (const auto [upload, resumed] = list.GetItemProgress(row, kColUpload); upload != -1.0) {
        QString value = PercentText(upload);
        // An upload at 0.5 that resumed from 0.25 reads "50.0% (25.0% resumed)"; one that started
        // from 0 gets no addition.
        if (resumed != -1.0 && resumed != 0.0)
            value += QStringLiteral(" (") + PercentText(resumed) + QStringLiteral(" resumed)");
        line(kColUpload, value);
    }

    line(kColAccessLevel, cell(kColAccessLevel));
    line(kColFolder, cell(kColFolder));
    line(kColLastModified,
         QString::fromStdString(ListValueText(ColumnDateTime, list.GetItemDate(row, kColLastModified), now)));
    line(kColModifiedBy, cell(kColModifiedBy));
    // The cell's text already went through ShownOutsideText in FillRow, so the tip shows it in the
    // same form.
    if (const QString status = cell(kColStatus); !status.isEmpty())
        line(kColStatus, status);
    if (timestamp_column_)
        line(kColTimestamp, QString::number(list.GetItemInteger(row, kColTimestamp)));
    text = lines.join(QLatin1Char('\n'));
}

// ---- double click and rename ----

void CDocListView::OnRowDoubleClick(const QModelIndex& index)
{
    // A cell's own command runs only when the cell shows an image. An empty Tasks or Notes cell,
    // like any other column, falls through to the ordinary double click on the document.
    const bool image = GetListCtrl().GetItemImage(index.row(), index.column()) != kImageNone;
    switch (index.column()) {
    case kColTasks:
        if (image)
            return host_->DocumentClickTasks();
        break;
    case kColNotes:
        if (image)
            return host_->DocumentClickNotes();
        break;
    case kColFlag:
        if (image)
            return host_->FlagDocumentsCommand(false);
        break;
    case kColUnreadShareList:
        if (image)
            return host_->DocumentClickSharelist();
        break;
    case kColLockedBy:
        if (image)
            return host_->ShowLockInformation();
        break;
    default:
        break;
    }
    host_->OnDocumentDoubleClick();
}

bool CDocListView::OnBeginLabelEdit(int /*row*/)
{
    if (host_ == nullptr || !host_->IsCommandEnabled(DocumentsPaneHost::kPropertiesCommand))
        return false;
    // The edit is judged by the selected row, not by the row passed in. An id of 0 refuses it, and
    // so does a document whose metadata the user may not change.
    const std::int64_t id = GetSelectedRowUserData();
    return id != 0 && host_->CanModifyMetadata(id);
}

void CDocListView::OnEndLabelEdit(const std::optional<QString>& text)
{
    // No text means that the edit brought no result, so the name stays as it is.
    if (!text || host_ == nullptr)
        return;
    const QString name = text->trimmed();
    // A name of nothing but spaces is dropped without a message, so the document keeps its old
    // one.
    if (name.isEmpty())
        return;
    // Asked again, because the command's state may have changed while the edit was open. The cell
    // is not written here: the host gets the trimmed name, and the row takes its text from
    // FillRow.
    if (host_->IsCommandEnabled(DocumentsPaneHost::kPropertiesCommand))
        host_->EditBasicProperties(name);
}

} // namespace vc::documents
