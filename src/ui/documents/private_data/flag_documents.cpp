// Flags: the user's own colour and note on documents, changed together for
// every document of the command.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"

namespace {

namespace flag_texts = vc::documents::private_data;

constexpr int kFlagCode = 50;
constexpr std::int64_t kFlaggedDocumentKind = 1;

} // namespace

// Selects the documents under this command's code, then hands them to FlagDocuments. A failed
// selection returns false before any flag is read.
bool CDocInterface::FlagDocumentsCommand(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kFlagCode, ids))
        return false;
    return FlagDocuments(ids, owner_id);
}

// Returns true only once the change action is queued; an empty list, a vanished document, a
// cancelled dialog or an offline session gives false with nothing queued.
bool CDocInterface::FlagDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut() || ids.empty())
        return false;
    // The first document's flag is the common one until a document differs.
    std::uint32_t flag = VellumcrestDocumentPrivateData::kNoFlag;
    QString note;
    bool mixed = false;
    {
        // The block ends the wait cursor's life before the flag dialog opens.
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            vellumcrest_object_info info;
            // One unreadable document ends the whole command, so no change is built for the others
            // either.
            if (!FetchObjectInfo(info, true, ids[i], vellumcrest_object_info::kPrivateData)) {
                Ask(QString::fromLatin1(flag_texts::kDocumentVanished), PromptIcon::Warning,
                    PromptButtons::Ok);
                return false;
            }
            const VellumcrestDocumentPrivateData& data = flag_texts::PrivateDataOf(info);
            const QString document_note =
                QString::fromUtf8(data.FlagText.view().data(), static_cast<qsizetype>(data.FlagText.size()));
            if (i == 0) {
                flag = data.FlagColour;
                note = document_note;
            } else if (!mixed && (data.FlagColour != flag || document_note != note)) {
                // With colours 2, 2, 3 the third document differs: colour and note fall back to
                // none and stay so, since mixed blocks further comparison. A differing note alone
                // does the same. The loop still runs on, to find documents that no longer exist.
                flag = VellumcrestDocumentPrivateData::kNoFlag;
                note.clear();
                mixed = true;
            }
        }
    }
    // Offline the flag can only be looked at, and only a common one.
    const bool read_only = !CanStartTransaction(true);
    // Covers a mixed selection too, because the loop has reset its flag to kNoFlag.
    if (read_only && flag == VellumcrestDocumentPrivateData::kNoFlag) {
        Ask(QString::fromLatin1(flag_texts::kFlagCannotBeDisplayed), PromptIcon::Information,
            PromptButtons::Ok);
        return false;
    }
    switch (ports_.dialogs.DocumentFlag(flag, note, mixed, read_only, ports_.dialog_parent)) {
    // Set goes on with flag and note as they stand after the call; Clear replaces both, whatever
    // the dialog left there.
    case kIdSetFlag:
        break;
    case kIdClearFlag:
        flag = VellumcrestDocumentPrivateData::kNoFlag;
        note.clear();
        break;
    case kPromptCancel:
    case kPromptKilled:
        return false;
    default:
        VC_FATAL_TEXT("CDocInterface::FlagDocuments", "unexpected prompt result");
    }
    // The session may have gone offline while the dialog was up.
    if (read_only || !CanStartTransaction(true))
        return false;

    // Encoded once, as every change carries the same note.
    const QByteArray note_bytes = note.toUtf8();
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    changes.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
        change->ChangeMask = VellumcrestDocumentPrivateDataChanges::kFlag;
        change->FlagColour = flag;
        change->FlagText.assign(
            std::string_view(note_bytes.constData(), static_cast<std::size_t>(note_bytes.size())));
        changes.push_back(std::move(change));
    }
    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    auto action = std::make_unique<Action>();
    // ids and changes are parallel: changes[i] belongs to ids[i], so both must keep the same
    // length and order.
    action->SetPrivateData(owner.id(), kFlaggedDocumentKind, ids, std::move(changes));
    action->start_text = vc::documents::DocumentCountText(flag_texts::kFlagStart, ids.size());
    action->completion_text = QString::fromLatin1(flag_texts::kFlagComplete);
    if (!owner.Enqueue(std::move(action), true))
        return false;
    owner.PumpIfOwn();
    return true;
}
