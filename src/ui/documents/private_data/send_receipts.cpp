// Read receipts of document versions: one receipt message per version whose
// author asked for one, then the versions recorded as answered in the
// user's private data, so that no receipt goes out twice.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"

namespace {

namespace receipt_texts = vc::documents::private_data;

constexpr std::int64_t kReceiptDocumentKind = 1;

// One document that owes receipts: what each receipt names.
struct OwedReceipts
{
    QString document_name;
    QString folder_path;
    std::uint32_t viewed_version = 0;
    // Parallel lists: creators[v] is the recipient of the receipt for version_ids[v].
    std::vector<std::uint32_t> version_ids;
    std::vector<std::string> creators;
};

// Joins the folder names with backslashes: Projects and Plans give Projects\Plans; no folders give
// an empty string.
QString ReceiptFolderPathOf(const VellumcrestDocument& header)
{
    QStringList folders;
    for (const std::string& folder : header.GetPathFolders())
        folders.append(QString::fromStdString(folder));
    return folders.join(QLatin1Char('\\'));
}

} // namespace

// Works in three steps: find the owed versions, ask if wanted, then send the messages and queue
// the record of them. viewed_versions[i] is the version viewed of ids[i]. False covers nothing
// owed and a No as well as a failed step, so it is no sign of an error by itself.
bool CDocInterface::SendReceipts(const std::vector<std::int64_t>& ids,
                                 const std::vector<std::uint32_t>& viewed_versions, bool ask,
                                 QWidget* message_context, std::uint32_t owner_id)
{
    if (!CanStartTransaction(true) || IsLockedOut())
        return false;
    if (ids.size() != viewed_versions.size())
        VC_FATAL("CDocInterface::SendReceipts");

    const std::string user = GetCurrentUserName().toStdString();
    const std::int32_t key_expiry_months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    // These three grow together, one entry per owing document, so skipped documents leave no gap:
    // entry k of each belongs to the same document.
    std::vector<std::int64_t> owing_ids;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    std::vector<OwedReceipts> owed;
    {
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            vellumcrest_object_info info;
            // A vanished document has left every filter; it owes nothing.
            if (!FetchObjectInfo(info, true, ids[i], receipt_texts::kReceiptFetchMask))
                continue;
            OwedReceipts receipts;
            // The two lists passed in receive the owed versions and their authors; on false the
            // document is left out of all three collections.
            if (!receipt_texts::PrivateDataOf(info).IsReceiptRequired(info, viewed_versions[i], user,
                                                                      receipts.version_ids, receipts.creators,
                                                                      key_expiry_months, ports_.engine))
                continue;
            const VellumcrestDocument& header = receipt_texts::HeaderOf(info);
            receipts.document_name = QString::fromStdString(header.GetDocumentName());
            receipts.folder_path = ReceiptFolderPathOf(header);
            receipts.viewed_version = viewed_versions[i];
            auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
            change->ChangeMask = VellumcrestDocumentPrivateDataChanges::kReceiptsSent;
            // Copied before receipts is moved into owed below, as a moved-from list could no
            // longer be relied on.
            change->ReceiptsSent = receipts.version_ids;
            owing_ids.push_back(ids[i]);
            changes.push_back(std::move(change));
            owed.push_back(std::move(receipts));
        }
    }
    // Comes before the question, so the user is not asked when nothing is owed.
    if (owing_ids.empty())
        return false;
    if (ask) {
        // Chosen by the documents looked at, not by those owing: five with one owing get the text
        // for several, which speaks of one or more of these documents.
        const char* question =
            ids.size() == 1 ? receipt_texts::kAskReceiptOne : receipt_texts::kAskReceiptSeveral;
        if (Ask(QString::fromLatin1(question), PromptIcon::Question, PromptButtons::YesNo) !=
            PromptAnswer::Yes)
            return false;
        // The session may have ended or gone offline under the question.
        if (!CanStartTransaction(true))
            return false;
    }

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    const QByteArray user_name = QString::fromStdString(user).toUtf8();
    // Taken once, so all receipts of this command carry the same time.
    const QByteArray now = QByteArray::fromStdString(LongDateTimeFormat(ports_.clock.Now()));
    QStringList recipients;
    QStringList subjects;
    QStringList receipt_bodies;
    for (const OwedReceipts& receipts : owed) {
        const QByteArray name = receipts.document_name.toUtf8();
        const QByteArray folder = receipts.folder_path.toUtf8();
        // One message per version, not per document: versions 3 and 5 owed with 5 viewed give two
        // messages, requested 3 viewed 5 and requested 5 viewed 5. The three lists grow in step,
        // so one index names one message.
        for (std::size_t v = 0; v < receipts.version_ids.size(); ++v) {
            recipients.append(QString::fromStdString(receipts.creators[v]));
            subjects.append(QString::asprintf(receipt_texts::kReceiptSubject, name.constData()));
            receipt_bodies.append(
                QString::asprintf(receipt_texts::kReceiptText, user_name.constData(), name.constData(),
                                  folder.constData(), static_cast<int>(receipts.version_ids[v]),
                                  static_cast<int>(receipts.viewed_version), now.constData()));
        }
    }
    // Goes before the private data action: recorded first, the versions would count as answered
    // even if sending failed.
    if (!ports_.central.Messages().SendReceipt(recipients, subjects, receipt_bodies, message_context,
                                               owner.id())) {
        // Without the receipts the versions stay owed: nothing of the owner goes out.
        ports_.central.Pump().Queue().RemoveOwnerActions(owner.id());
        return false;
    }
    auto action = std::make_unique<Action>();
    action->SetPrivateData(owner.id(), kReceiptDocumentKind, owing_ids, std::move(changes));
    // Counts documents, not receipts: two documents with five owed versions read as 2.
    action->start_text = vc::documents::DocumentCountText(receipt_texts::kReceiptStart, owing_ids.size());
    action->completion_text = QString::fromLatin1(receipt_texts::kReceiptComplete);
    if (!owner.Enqueue(std::move(action), true)) {
        // Without the record the versions would still count as owed, so whatever this owner has
        // queued is removed too.
        ports_.central.Pump().Queue().RemoveOwnerActions(owner.id());
        return false;
    }
    owner.PumpIfOwn();
    return true;
}

// Lists of one each meet the equal-length rule and select the question for a single document.
bool CDocInterface::SendDocumentReceipt(std::int64_t id, std::uint32_t viewed_version, bool ask,
                                        QWidget* message_context, std::uint32_t owner_id)
{
    return SendReceipts(std::vector<std::int64_t>{id}, std::vector<std::uint32_t>{viewed_version}, ask,
                        message_context, owner_id);
}
