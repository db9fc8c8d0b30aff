/*
 * Builds and runs the details view of one row of the versions dialog. The constructor creates the
 * controls empty; when the dialog is initialised they are filled from the version, and only then
 * is change tracking connected. The version is looked up by row each time it is needed, and this
 * dialog shares the versions dialog's updating and modified flags instead of keeping its own. An
 * accepted description is written into the metadata object in place, so nothing is handed back
 * apart from the result code.
 */
#include "ui/documents/versions/version_properties_dlg.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/properties/change_notifications.h"
#include "ui/documents/properties/doc_resize_dialog.h"
#include "ui/documents/properties/item_dialog_support.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/version_row_texts.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kDetailsWidth = 420;
constexpr int kDetailsHeight = 300;
constexpr int kDetailsValueLeft = 128;
constexpr int kDetailsValueWidth = 180;

QLabel* DetailsCaption(QWidget* parent, const char* text, int top)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(QRect(8, top, 116, 18));
    return label;
}

} // namespace

// The versions dialog is both the parent and the source of the data, held by reference, so it must
// outlive this object. The row must stay valid and keep meaning the same version while the details
// are open.
CVersionPropertiesDlg::CVersionPropertiesDlg(CDocVersionsDlg& versions, int row, bool read_only)
    : Dialog(&versions), RegisteredDialog(this, false), versions_(versions), row_(row), read_only_(read_only)
{
    setWindowTitle(QString::fromLatin1(kVersionDetailsTitle));
    BuildControls();
}

void CVersionPropertiesDlg::BuildControls()
{
    // Fill looks the value labels up by these ids, so an id it sets must keep its entry here. Tops
    // are 22 apart for labels 18 high.
    const struct
    {
        int id;
        const char* caption;
        int top;
    } fields[] = {
        {kIdVersionDetailsCreated, "Created:", 8},
        {kIdVersionDetailsUploaded, "Uploaded:", 30},
        {kIdVersionDetailsCreator, "Version Creator:", 52},
        {kIdVersionDetailsFileSize, "File Size:", 74},
        {kIdVersionDetailsSize, "Version Size:", 96},
        {kIdVersionDetailsReceipt, "Receipt requested:", 118},
    };
    for (const auto& field : fields) {
        DetailsCaption(this, field.caption, field.top);
        auto* value = PlaceItemControl(new QLabel(this), field.id,
                                       QRect(kDetailsValueLeft, field.top, kDetailsValueWidth, 18));
        // Without this a QLabel guesses the format and could render a value containing markup as
        // rich text.
        value->setTextFormat(Qt::PlainText);
    }
    DetailsCaption(this, "Version Description:", 144);
    description_ =
        PlaceItemControl(new OutsideTextEdit(this), kIdVersionDetailsDescription, QRect(8, 164, 304, 128));
    auto* ok = AddItemButton(this, kIdOk, QStringLiteral("OK"), QRect(324, 8, 88, 24), nullptr);
    auto* cancel = AddItemButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(324, 38, 88, 24), nullptr);
    AddItemButton(this, kIdDocDialogHelp, QStringLiteral("Help"), QRect(324, 68, 88, 24), nullptr);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    resize(kDetailsWidth, kDetailsHeight);
}

void CVersionPropertiesDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The previous flag is saved and put back, not simply cleared, so that an update already under
    // way in the versions dialog stays marked as one.
    const bool updating = versions_.IsUpdating();
    versions_.SetUpdating(true);
    Fill();
    if (read_only_) {
        description_->setReadOnly(true);
        // Cancel stays enabled and becomes the way out.
        FindControl(this, kIdOk)->setEnabled(false);
    }
    versions_.SetUpdating(updating);
    // Typing here changes the versions dialog.
    CDocVersionsDlg* versions = &versions_;
    // The lambda runs long after this method has returned, so it copies the pointer; capturing the
    // local variable by reference would leave it dangling. Connecting after Fill also keeps the
    // initial texts from counting as typing.
    ConnectChangeNotifications(*this, this, [versions] { versions->MarkModified(); });
}

void CVersionPropertiesDlg::Fill()
{
    const vellumcrest_object_version_info& version = versions_.VersionAt(row_);
    // This may be null. File size and description are then blank and the receipt reads "No", while
    // times, creator and stored size still come from the version itself.
    const VellumcrestDocumentVersionMetadata* metadata = CDocVersionsDlg::MetadataOf(version);
    const auto set = [this](int id, const QString& text) {
        static_cast<QLabel*>(FindControl(this, id))->setText(text);
    };
    set(kIdVersionDetailsCreated, QString::fromStdString(LongDateTimeFormat(version.create_time)));
    set(kIdVersionDetailsUploaded, QString::fromStdString(LongDateTimeFormat(version.upload_time)));
    ShowOutsideText(*static_cast<QLabel*>(FindControl(this, kIdVersionDetailsCreator)),
                    QString::fromStdString(version.creator_name));
    set(kIdVersionDetailsFileSize, metadata != nullptr ? VersionSizeText(metadata->Size) : QString());
    // An incomplete version with progress 0.756 and 2048 stored bytes shows "2 KB (75% uploaded)".
    // The progress is asked for only when the version is not complete.
    const QString uploaded =
        version.complete
            ? QStringLiteral(" (100% uploaded)")
            : QStringLiteral(" (%1% uploaded)").arg(VersionPercentText(versions_.UploadProgressOf(version)));
    set(kIdVersionDetailsSize, VersionSizeText(VersionStoredSize(version)) + uploaded);
    set(kIdVersionDetailsReceipt, metadata != nullptr && metadata->ReceiptRequested == 1
                                      ? QStringLiteral("Yes")
                                      : QStringLiteral("No"));
    description_->SetOutsideText(metadata != nullptr ? TextOf(metadata->Description) : QString());
}

void CVersionPropertiesDlg::OnOK()
{
    VellumcrestDocumentVersionMetadata* metadata = CDocVersionsDlg::MetadataOf(versions_.VersionAt(row_));
    // The modified flag belongs to the versions dialog, so a change made there earlier also lets
    // OK through, even if nothing was typed here.
    if (read_only_ || metadata == nullptr || !versions_.IsModified()) {
        OnCancel();
        return;
    }
    metadata->Description = WipedOf(description_->OutsideText());
    EndDialog(kIdOk);
}
