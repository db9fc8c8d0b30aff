// Remove Local Copy: the stored version contents of documents go, to be
// downloaded again when needed; the server keeps everything.
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/deletion/deletion_texts.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace texts = vc::documents::deletion;

bool CDocInterface::RemoveLocalCopyCommand()
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(texts::kRemoveLocalCopyCode, ids))
        return false;
    return RemoveLocalCopies(ids);
}

bool CDocInterface::RemoveLocalCopies(const std::vector<std::int64_t>& ids)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> removable;
    {
        const WaitCursor wait(ports_.waits);
        SelectRemoveLocalCopyDocuments(ids, removable, true, false);
    }
    if (removable.empty())
        return false;
    const QString question = removable.size() == 1 ? QString::fromLatin1(texts::kRemoveLocalCopyOne)
                                                   : QString::asprintf(texts::kRemoveLocalCopySeveral,
                                                                       static_cast<int>(removable.size()));
    if (Ask(question, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes || !IsSessionUp())
        return false;
    // The question's loop lets the queue send a transfer of one of these
    // documents, and the engine never drops the versions of a document it
    // transfers: each is judged again now.
    std::vector<std::int64_t> still_removable;
    {
        const WaitCursor wait(ports_.waits);
        SelectRemoveLocalCopyDocuments(removable, still_removable, true, false);
        for (const std::int64_t id : still_removable)
            ports_.engine.desynchronize_object_versions(id);
    }
    DisplayDocument(still_removable);
    ports_.frame.ShowStatusMessage(QString::fromLatin1(texts::kLocalCopyRemovalComplete), {});
    return false;
}
