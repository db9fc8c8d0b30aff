/*
 * Fills in the two requests that end check-outs, a delete and an unlock, with the owner, the
 * documents and the texts for start and completion. Nothing is sent from here: the caller receives
 * the finished request, owns it and enqueues it.
 */
#include "ui/documents/locks/lock_requests.h"

#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/shell/actions/action.h"

namespace vc::documents {

namespace {

QString PluralText(const char* format, std::size_t count)
{
    // A count of 0 or 1 adds no plural letter, a count of 2 gives "Documents deleted". The format
    // must hold exactly one %s and no %d, because the count itself is not passed on.
    return QString::asprintf(format, count > 1 ? "s" : "");
}

} // namespace

std::unique_ptr<Action> MakeDeleteRequest(std::uint32_t owner_id, const std::vector<std::int64_t>& ids)
{
    auto action = std::make_unique<Action>();
    action->type = kDeleteActionType;
    action->owner_id = owner_id;
    action->object_kind = kDocumentKind;
    action->object_ids = ids;
    action->start_text = DocumentCountText("Deleting %d document%s...", ids.size());
    action->completion_text = PluralText("Document%s deleted", ids.size());
    return action;
}

std::unique_ptr<Action> MakeUnlockRequest(std::uint32_t owner_id, const std::vector<std::int64_t>& ids,
                                          const std::vector<std::int64_t>& discarded)
{
    auto action = std::make_unique<Action>();
    action->SetUnlock(owner_id, kDocumentKind, ids);
    action->extra_ids = discarded;
    action->start_text = DocumentCountText("Unlocking %d document%s...", ids.size());
    action->completion_text = PluralText("Document%s unlocked", ids.size());
    return action;
}

} // namespace vc::documents
