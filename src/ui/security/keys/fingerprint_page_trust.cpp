/*
 * Shows how far a user is trusted and on which signatures that rests. The constructor makes two
 * report lists and ties each to its own button; OnInitDialog fills the level, the trust path and
 * the signatures from the user record and the key set shown. Each row keeps its signer's
 * zero-based key index as item data beside the visible text. OpenSelectedSigner reads the signer's
 * name and that index back from the selected row, so the column order and the signer column
 * constants must agree.
 */
#include "ui/security/keys/fingerprint_page_trust.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"

#include <QBitmap>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace vc::security {

namespace {

// Both lists divide their width into five parts: 1+1+1+1+1 for the trust path and 1+1+1+2 for the
// signatures, whose date column takes the share of the column it lacks.
constexpr int kTrustListColumnParts = 5;
// Column positions of "Signed By", counted from 0. They must follow the header lists in
// OnInitDialog, or the nested sheet opens for the text of another column.
constexpr int kSignerColumnOfTrustPath = 1;
constexpr int kSignerColumnOfSignatures = 0;

// Cuts one square image out of the strip. Images lie side by side, so image 2 starts at x = 2 *
// kImageSide.
QPixmap TrustImage(int index)
{
    const QImage strip = DrawImageStrip(kTrustStrip);
    QPixmap image = QPixmap::fromImage(strip.copy(index * kImageSide, 0, kImageSide, kImageSide));
    // MaskInColor makes the pixels of exactly this colour transparent and leaves the others
    // opaque.
    image.setMask(image.createMaskFromColor(QColor::fromRgb(kTransparentColour), Qt::MaskInColor));
    return image;
}

QString TrustYesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Adds a row that remembers the raw key index, so that opening the signer's sheet need not parse
// the displayed number, which is one higher. The list owns the item returned.
QTreeWidgetItem* AddTrustRow(CszListCtrl& list, const QStringList& cells, std::int32_t key_index)
{
    auto* item = new QTreeWidgetItem(cells);
    item->setData(0, Qt::UserRole, key_index);
    list.addTopLevelItem(item);
    return item;
}

} // namespace

// Unknown and untrusted share an image, but the text is looked up by the level itself and so still
// tells them apart. Nothing is returned after the fatal call, so that call must not come back.
TrustLevelLook LookOfTrustLevel(std::int32_t level)
{
    switch (level) {
    case kTrustUnknown:
    case kTrustUntrusted:
        return {kTrustImageUntrusted, vellumcrest_user::get_trust_level_name(level)};
    case kTrustIndirect:
        return {kTrustImageIndirect, vellumcrest_user::get_trust_level_name(level)};
    case kTrustFull:
        return {kTrustImageFull, vellumcrest_user::get_trust_level_name(level)};
    default:
        VC_FATAL("CFingerprintPageTrust::OnInitDialog");
    }
}

CFingerprintPageTrust::CFingerprintPageTrust(const vellumcrest_user& user, SecuritySession& session,
                                             std::int32_t key_index)
    : FingerprintPage(QStringLiteral("Trust"), user, session, key_index)
{
    AddGroup(this, QStringLiteral("Trust Level"), QRect(7, 4, 406, 180));
    icon_ = new QLabel(this);
    icon_->setGeometry(17, 24, kImageSide, kImageSide);
    SetControlId(icon_, kIdTrustIcon);
    icon_->setObjectName(QString::number(kIdTrustIcon));
    // Created without text; FillLevel sets it once the level is known.
    level_text_ = AddCaption(this, QString(), QRect(39, 22, 300, 20));
    SetControlId(level_text_, kIdTrustLevelText);
    level_text_->setObjectName(QString::number(kIdTrustLevelText));
    trust_path_list_ = AddReportList(this, kIdTrustPathList, QRect(17, 46, 386, 100));
    trust_path_button_ =
        AddButton(this, kIdTrustPathFingerprint, QStringLiteral("&Fingerprint..."), QRect(303, 152, 100, 24));

    AddGroup(this, QStringLiteral("Key Signatures"), QRect(7, 190, 406, 150));
    signature_list_ = AddReportList(this, kIdSignatureList, QRect(17, 210, 386, 94));
    signature_button_ =
        AddButton(this, kIdSignatureFingerprint, QStringLiteral("&Fingerprint..."), QRect(303, 310, 100, 24));
    resize(420, 346);

    // Both lists behave alike and differ only in their button and signer column, so one loop wires
    // the two.
    const struct
    {
        CszListCtrl* list;
        QPushButton* button;
        int signer_column;
    } lists[] = {{trust_path_list_, trust_path_button_, kSignerColumnOfTrustPath},
                 {signature_list_, signature_button_, kSignerColumnOfSignatures}};
    for (const auto& l : lists) {
        l.button->setEnabled(false);
        // The lambdas outlive this constructor and its local table, so they capture copies of the
        // pointers and the column, not a reference to the table entry.
        CszListCtrl* list = l.list;
        QPushButton* button = l.button;
        const int column = l.signer_column;
        // The button follows the selection in both directions: it is enabled by selecting a row
        // and disabled again when the selection becomes empty.
        connect(list, &QTreeWidget::itemSelectionChanged, button,
                [list, button] { button->setEnabled(!list->selectedItems().isEmpty()); });
        connect(button, &QPushButton::clicked, this,
                [this, list, column] { OpenSelectedSigner(*list, column); });
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this, list, column] { OpenSelectedSigner(*list, column); });
    }
}

CFingerprintPageTrust::~CFingerprintPageTrust() = default;

void CFingerprintPageTrust::OnInitDialog()
{
    const vellumcrest_key_set& key_set =
        KeySetShown(User(), KeyIndex(), "CFingerprintPageTrust::OnInitDialog");
    // The stored level and trust path describe the user's current key set only. For an older one
    // the path list keeps its headers without rows, while the signatures are still read from the
    // key set shown.
    const bool current = IsCurrentKeySet(User(), KeyIndex());
    FillLevel(current);

    const int path_shares[] = {1, 1, 1, 1, 1};
    SetShareColumns(*trust_path_list_,
                    {QStringLiteral("Username"), QStringLiteral("Signed By"), QStringLiteral("Transitive"),
                     QStringLiteral("Key Number"), QStringLiteral("Date-Time")},
                    path_shares, kTrustListColumnParts);
    if (current)
        FillTrustPath();

    const int signature_shares[] = {1, 1, 1, 2};
    SetShareColumns(*signature_list_,
                    {QStringLiteral("Signed By"), QStringLiteral("Transitive"), QStringLiteral("Key Number"),
                     QStringLiteral("Date-Time")},
                    signature_shares, kTrustListColumnParts);
    FillSignatures(key_set);
}

void CFingerprintPageTrust::FillLevel(bool current)
{
    // An older key set is never what anyone's trust rests on.
    const TrustLevelLook look = LookOfTrustLevel(current ? User().trust_path.level : kTrustUntrusted);
    icon_->setPixmap(TrustImage(look.image));
    // The index is also kept as a property, since the pixmap itself does not tell which image it
    // came from.
    icon_->setProperty("imageIndex", look.image);
    level_text_->setText(QString::fromLatin1(look.text));
}

// Walks the entries from last to first, so the chain starts at the user shown. For user U and
// stored entries A, B the rows are "U signed by B" and "B signed by A".
void CFingerprintPageTrust::FillTrustPath()
{
    QString examined = QString::fromStdString(User().get_username());
    const auto& entries = User().trust_path.entries;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const QString signer = QString::fromStdString((*entry)->user_name);
        AddTrustRow(*trust_path_list_,
                    {examined, signer, TrustYesNo((*entry)->link),
                     QString::number(static_cast<std::int64_t>((*entry)->key_index) + 1),
                     QString::fromStdString(DateTimeFormat((*entry)->time))},
                    (*entry)->key_index);
        // The signer of this row is the one whose key the next row examines, which links the rows
        // into a chain.
        examined = signer;
    }
}

// Lists the signatures in their stored order. Unlike the trust path, each row stands alone and
// names no examined user, as all of them are on the same key set.
void CFingerprintPageTrust::FillSignatures(const vellumcrest_key_set& key_set)
{
    for (const auto& signature : key_set.signatures)
        AddTrustRow(*signature_list_,
                    {QString::fromStdString(signature->signer_user_name),
                     TrustYesNo(signature->kind == vellumcrest_user::kTransitiveKeySignature),
                     QString::number(static_cast<std::int64_t>(signature->key_index) + 1),
                     QString::fromStdString(DateTimeFormat(signature->time))},
                    signature->key_index);
}

void CFingerprintPageTrust::OpenSelectedSigner(const CszListCtrl& list, int signer_column)
{
    // The button and the double click both end here. The double click passes no row along, so the
    // selection decides, and an empty one opens nothing.
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* row = selected.front();
    DoSignerFingerprintDialog(Session(), this, row->text(signer_column).toStdString(),
                              row->data(0, Qt::UserRole).toInt());
}

} // namespace vc::security
