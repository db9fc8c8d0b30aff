// Delete: a first Delete only marks documents for deletion; a Delete of
// marked documents, Shift+Delete and Empty Deleted destroy them: deleted
// for everyone where the user holds the delete right, otherwise the user
// only leaves their share lists (unshare).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/deletion/deletion_texts.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <string>

namespace {

namespace texts = vc::documents::deletion;

constexpr std::int32_t kUnshareActionType = 15;

// One kind of destruction: its documents (in id order) and their names.
struct Destruction
{
    std::vector<std::int64_t> ids;
    QStringList names;
    bool yes_to_all = false;
};

std::unique_ptr<Action> MakeDestroyRequest(std::int32_t type, std::uint32_t owner_id, const Destruction& kind,
                                           const char* start, const char* each, const char* complete)
{
    auto action = std::make_unique<Action>();
    action->type = type;
    action->owner_id = owner_id;
    action->object_kind = vc::documents::kDocumentKind;
    action->object_ids = kind.ids;
    action->start_text = vc::documents::DocumentCountText(start, kind.ids.size());
    for (const QString& name : kind.names)
        action->start_details.append(QString::fromLatin1(each).replace(QStringLiteral("%s"), name));
    action->completion_text = QString::asprintf(complete, kind.ids.size() > 1 ? "s" : "");
    return action;
}

} // namespace

bool CDocInterface::DeleteCommand(bool permanent)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(texts::kDeleteCode, ids))
        return false;
    std::vector<std::int64_t> to_mark;
    std::vector<std::int64_t> to_destroy;
    if (permanent) {
        to_destroy = ids;
    } else {
        const WaitCursor wait(ports_.waits);
        // The rows of documents that vanished leave the list together.
        const RowRemovalScope removals(*this);
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kPrivateData))
                continue;
            (GetPrivateDataHiddenFlag(&info, id) ? to_destroy : to_mark).push_back(id);
        }
    }
    vc::shell::ActionPump& pump = ports_.central.Pump();
    const std::uint32_t owner_id = pump.NewOwnerID();
    const bool marked = SetHiddenStatus(true, to_mark, owner_id);
    const bool destroyed = DeleteDocuments(to_destroy, owner_id);
    if (!marked && !destroyed)
        return false;
    pump.PostPumpActions();
    return true;
}

bool CDocInterface::DeleteDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut() || ids.empty())
        return false;
    // A document the user may only leave cannot be left while another user
    // holds it: nothing is asked or queued then.
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids) {
            bool may_delete = false;
            vellumcrest_object_info info;
            if (!ports_.engine.can_delete_object(id, may_delete) ||
                !FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock))
                continue;
            if (!may_delete && info.get_is_locked_remotely()) {
                Ask(QString::fromLatin1(ids.size() == 1 ? texts::kUnshareLockedOne
                                                        : texts::kUnshareLockedSeveral),
                    PromptIcon::Warning, PromptButtons::Ok);
                return false;
            }
        }
    }

    Destruction deletes;
    Destruction unshares;
    const bool several = ids.size() > 1;
    for (std::size_t i = ids.size(); i-- > 0;) {
        const std::int64_t id = ids[i];
        bool may_delete = false;
        if (!ports_.engine.can_delete_object(id, may_delete))
            continue;
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, false, id, texts::kDeleteAskFetchMask))
            continue;
        const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
        if (header == nullptr) {
            // A header that does not open came from outside: the document is
            // left alone rather than destroyed unnamed.
            LogMessage("CDocInterface::DeleteDocuments: document " + std::to_string(id) +
                       " left out: its header cannot be read");
            continue;
        }
        const QString name = QString::fromStdString(header->GetDocumentName());
        Destruction& kind = may_delete ? deletes : unshares;
        if (!kind.yes_to_all) {
            switch (ports_.dialogs.DeleteConfirm(name, several, !may_delete, ports_.dialog_parent)) {
            case kPromptOk:
                break;
            case kIdYesToAll:
                kind.yes_to_all = true;
                break;
            case kIdSkipFile:
                continue;
            case kPromptCancel:
            case kPromptKilled:
                return false;
            default:
                VC_FATAL_TEXT("CDocInterface::DeleteDocuments", "unexpected prompt result");
            }
        }
        kind.ids.push_back(id);
        kind.names.append(name);
    }
    if (deletes.ids.empty() && unshares.ids.empty())
        return false;
    // Gathered from the last document to the first: turned round once.
    for (Destruction* kind : {&deletes, &unshares}) {
        std::reverse(kind->ids.begin(), kind->ids.end());
        std::reverse(kind->names.begin(), kind->names.end());
    }

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    if (!deletes.ids.empty() &&
        !owner.Enqueue(MakeDestroyRequest(vc::documents::kDeleteActionType, owner.id(), deletes,
                                          texts::kDeleteStart, texts::kDeleteEach, texts::kDeleteComplete),
                       true))
        return false;
    if (!unshares.ids.empty() &&
        !owner.Enqueue(MakeDestroyRequest(kUnshareActionType, owner.id(), unshares, texts::kUnshareStart,
                                          texts::kUnshareEach, texts::kUnshareComplete),
                       true))
        return false;
    owner.PumpIfOwn();
    return true;
}

bool CDocInterface::EmptyDeletedFilter()
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (const vc::shell::CHostTreeView* tree = FilterTree())
        tree->GetObjIDsInFilter(texts::kDeletedFilter, ids, false);
    std::vector<std::int64_t> destroyable;
    {
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = ids.size(); i-- > 0;) {
            const std::int64_t id = ids[i];
            vellumcrest_object_info info;
            bool may_delete = false;
            if (!FetchObjectInfo(info, true, id, texts::kHiddenFetchMask) ||
                !GetPrivateDataHiddenFlag(&info, id) || !ports_.engine.can_delete_object(id, may_delete))
                continue;
            if (may_delete || !info.get_is_locked_remotely())
                destroyable.push_back(id);
        }
    }
    if (destroyable.empty()) {
        Ask(QString::fromLatin1(texts::kNothingToDestroy), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    std::reverse(destroyable.begin(), destroyable.end());
    return DeleteDocuments(destroyable, 0);
}
