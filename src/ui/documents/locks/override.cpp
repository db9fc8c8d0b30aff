// Override Check Out: the locks other users (or this user on another
// computer) hold are broken, document by document as the user confirms,
// with one unlock request for the documents that have a complete version
// and one delete request for those that have none.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <string>
#include <unordered_map>

namespace {

constexpr int kOverrideCheckOutCode = 46;
constexpr const char* kOverride = "CDocInterface::Override";

const char* const kCannotOverride = "You cannot override the lock on any of these documents.";
const char* const kDeleteIfUnlocked =
    "Because this document does not have a complete version, it will be deleted if unlocked:\n\n%1\n\n"
    "Do you wish to override the lock and delete this document?";

QString DocumentNameOf(const vellumcrest_object_info& info)
{
    const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    return document != nullptr ? QString::fromStdString(document->GetDocumentName()) : QString();
}

} // namespace

bool CDocInterface::OverrideCheckOutCommand(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kOverrideCheckOutCode, ids))
        return false;
    return Override(ids, owner_id);
}

bool CDocInterface::Override(const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    const WaitCursor wait(ports_.waits);
    if (ids.empty())
        return false;

    // Which locks the user may break, and who holds each.
    std::vector<std::int64_t> kept;
    std::unordered_map<std::int64_t, std::string> holders;
    holders.reserve(ids.size());
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock))
            continue;
        bool may_override = false;
        if (!ports_.engine.can_override_object_lock(id, may_override))
            continue;
        const bool locked_here = info.get_is_locked_locally();
        const bool locked_elsewhere = info.get_is_locked_remotely();
        // A lock of this computer is released by Undo Check Out.
        if (!locked_elsewhere || locked_here)
            continue;
        // The office refuses an unlock that carries a lock the user may not
        // break, and with it every other lock of the same request.
        if (!may_override)
            continue;
        kept.push_back(id);
        holders.emplace(id, info.get_lock_username());
    }

    const bool several = ids.size() > 1;
    const auto confirm = [&](std::int64_t id) {
        return ports_.dialogs.OverrideLockConfirm(QString::fromStdString(holders[id]), GetHeaderName(id),
                                                  several, ports_.dialog_parent);
    };
    if (!kept.empty() && !vc::documents::ConfirmEachDocument(kept, confirm, kOverride))
        return false;
    if (kept.empty()) {
        Ask(QString::fromLatin1(kCannotOverride), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }

    // A document without a complete version goes with its lock, if the user agrees.
    std::vector<bool> unlock(kept.size(), false);
    std::vector<bool> remove(kept.size(), false);
    for (std::size_t i = kept.size(); i-- > 0;) {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, kept[i],
                             vellumcrest_object_info::kHeaderObject |
                                 vellumcrest_object_info::kVersionSummary))
            continue;
        if (info.get_last_complete_version_id() != 0) {
            unlock[i] = true;
            continue;
        }
        const PromptAnswer answer =
            Ask(QString::fromLatin1(kDeleteIfUnlocked).arg(DocumentNameOf(info)), PromptIcon::Warning,
                kept.size() > 1 ? PromptButtons::YesNoCancel : PromptButtons::YesNo);
        if (answer == PromptAnswer::Yes)
            remove[i] = true;
        else if (answer != PromptAnswer::No || !IsSessionUp())
            return false;
    }
    std::vector<std::int64_t> to_unlock;
    std::vector<std::int64_t> to_delete;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (unlock[i])
            to_unlock.push_back(kept[i]);
        if (remove[i])
            to_delete.push_back(kept[i]);
    }
    if (to_unlock.empty() && to_delete.empty()) {
        Ask(QString::fromLatin1(kCannotOverride), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    if (!to_unlock.empty()) {
        auto action = std::make_unique<Action>();
        action->SetUnlock(owner.id(), vc::documents::kDocumentKind, to_unlock);
        action->start_text =
            vc::documents::DocumentCountText("Overriding %d document lock%s...", to_unlock.size());
        action->completion_text = QStringLiteral("Documents unlocked");
        if (!owner.Enqueue(std::move(action), true))
            return false;
    }
    if (!to_delete.empty() && !owner.Enqueue(vc::documents::MakeDeleteRequest(owner.id(), to_delete), true))
        return false;
    owner.PumpIfOwn();
    return true;
}
