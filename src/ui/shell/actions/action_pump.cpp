/*
 * Chooses which queued record is handled next and carries it through one step. EnqueueAction
 * admits, merges or refuses a record; the pump handler later picks one through NextRecordToPump,
 * takes it out of the queue and passes it by type to PumpRequest or RunLocalStep. PumpRequest
 * compares some records with what the engine has stored by then, sends through MakeRequest and
 * routes refusals to FailPumpedRequest. Nothing loops here: a finished step posts the pump message
 * again, and a step that finds a request in flight leaves the queue alone.
 */
#include "ui/shell/actions/action_pump.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/shell/actions/action_types.h"

#include <algorithm>
#include <utility>

namespace vc::shell {
namespace {

// The same groups in the same order, by what the office's digest of the
// set covers: names, public flags and members.
bool SameShareGroups(const vellumcrest_share_groups& a, const vellumcrest_share_groups& b)
{
    const auto& left = a.get_share_groups();
    const auto& right = b.get_share_groups();
    // The four-iterator std::equal also compares the lengths, so a group appended to one set makes
    // the sets differ. Groups are compared by content, not by pointer.
    return a.is_valid() == b.is_valid() &&
           std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto& x, const auto& y) {
               return x->get_name() == y->get_name() && x->is_covered() == y->is_covered() &&
                      x->get_members().is_equal(y->get_members());
           });
}

// Registers an owner as running for the time of one pump step.
class RunningOwner
{
public:
    RunningOwner(std::vector<std::uint32_t>& owners, std::uint32_t owner) : owners_(owners), owner_(owner)
    {
        // Owner 0 stands for no operation. Registering it would make unrelated records without an
        // owner block each other.
        if (owner_ != 0)
            owners_.push_back(owner_);
    }
    // A copy would take the owner off the list when it is destroyed, while the step is still
    // running.
    RunningOwner(const RunningOwner&) = delete;
    RunningOwner& operator=(const RunningOwner&) = delete;
    ~RunningOwner()
    {
        if (owner_ == 0)
            return;
        const auto found = std::find(owners_.begin(), owners_.end(), owner_);
        if (found != owners_.end())
            owners_.erase(found);
    }

private:
    std::vector<std::uint32_t>& owners_;
    std::uint32_t owner_;
};

} // namespace

ActionPump::ActionPump(const ActionPumpPorts& ports) : ports_(ports) {}

// Empties both containers while all the pump's members still exist, before their own destruction
// begins.
ActionPump::~ActionPump()
{
    queue_.RemoveAll();
    transfers_.clear();
}

void ActionPump::AddPendingStoreWriter(PendingStoreWriter& writer)
{
    // Registering the same writer twice keeps one entry, so a single removal is always enough.
    if (std::find(store_writers_.begin(), store_writers_.end(), &writer) == store_writers_.end())
        store_writers_.push_back(&writer);
}

void ActionPump::RemovePendingStoreWriter(PendingStoreWriter& writer)
{
    store_writers_.erase(std::remove(store_writers_.begin(), store_writers_.end(), &writer),
                         store_writers_.end());
}

void ActionPump::Start()
{
    started_ = true;
    shutting_down_ = false;
}

void ActionPump::Stop()
{
    // Only the in-flight record goes here. Queued records stay, but the handler ignores pump
    // messages until the next Start.
    started_ = false;
    queue_.TakeCurrentAction().reset();
}

void ActionPump::EndSession()
{
    shutting_down_ = true;
    queue_.RemoveAll();
    // The records move to a local map first, so transfers_ is already empty while they are being
    // destroyed at the end of this function.
    std::map<std::uint32_t, std::unique_ptr<Action>> transfers = std::move(transfers_);
    transfers_.clear();
}

bool ActionPump::EnqueueAction(std::unique_ptr<Action> action, bool at_tail)
{
    if (!started_ || action == nullptr || action->type == -1)
        FatalError(kCentralInterfaceFile, "CCentralInterface::EnqueueAction", __LINE__);
    if (admits_ && !admits_(*action)) {
        // The owner id lives in the record, so it is copied out before the record is destroyed.
        // The refused record was never queued; OwnerFailed removes only its operation's records
        // that were queued earlier.
        const std::uint32_t owner = action->owner_id;
        LogMessageFormat("CCentralInterface::EnqueueAction: %s refused", ActionTypeToName(action->type));
        action.reset();
        OwnerFailed(owner);
        return false;
    }

    switch (action->type) {
    case kModifyUserOptions:
        // The options dialog and a balloon may both change options while one
        // change waits; the newest options are the ones to send.
        if (Action* queued = queue_.FindQueued(kModifyUserOptions)) {
            // Only the payload changes hands: the queued record keeps its place, owner and texts,
            // and the new record is destroyed on return although the answer is true.
            queued->user_options = std::move(action->user_options);
            return true;
        }
        break;
    case kModifyCurrentUser:
    case kModifyOfficeOptions:
    case kModifyUserAndOfficeOptions:
    case kManageUsers:
    case kSetShareGroups:
        // The test is per type: a queued kManageUsers refuses another kManageUsers but not a
        // kSetShareGroups.
        if (queue_.FindQueued(action->type) != nullptr) {
            RefuseDuplicate(std::move(action));
            return false;
        }
        break;
    case kModifyMetadata:
    case kModifySharelist:
        if (queue_.HasConflictingAction(*action)) {
            RefuseDuplicate(std::move(action));
            return false;
        }
        break;
    default:
        break;
    }
    queue_.Add(std::move(action), at_tail);
    return true;
}

// Drops the new record and its operation's queued ones. The queued record it collided with
// survives, unless both have the same owner id.
void ActionPump::RefuseDuplicate(std::unique_ptr<Action> action)
{
    const std::uint32_t owner = action->owner_id;
    LogMessageFormat("CCentralInterface::EnqueueAction: %s refused while another one is queued",
                     ActionTypeToName(action->type));
    action.reset();
    OwnerFailed(owner);
    ports_.frame.ShowStatusMessage(
        QStringLiteral("Another change of this kind is waiting to be sent. Try again when it has been sent."),
        {});
}

void ActionPump::PostPumpActions()
{
    ThrottledPostMessage(ports_.window, kPumpActionsMessage, 0, 0);
}

void ActionPump::OwnerFailed(std::uint32_t owner_id)
{
    // Records without an operation share owner 0; without this test one failure would drop all of
    // them.
    if (owner_id != 0)
        queue_.RemoveOwnerActions(owner_id);
}

// The reference can name a different object once the session state changes, so fetch it anew for
// each use.
COptions& ActionPump::CurrentUserOptions()
{
    // The window holds the user's options for the life of its session; the
    // built-in default copy stands in otherwise.
    if (ports_.frame.GetSessionState() != FrameSessionState::Disconnected)
        return ports_.frame.GetUserOptions();
    return ports_.frame.Central().GetUserOptions();
}

void ActionPump::UpdateUserOptions(std::unique_ptr<COptions> options, std::uint32_t owner_id)
{
    auto action = std::make_unique<Action>();
    action->type = kModifyUserOptions;
    action->owner_id = owner_id;
    action->user_options = std::move(options);
    action->start_text = QStringLiteral("Updating options...");
    action->completion_text = QStringLiteral("Options update complete");
    EnqueueAction(std::move(action), false);
    // The flag is cleared at queuing, not at the answer. Left set, it would make every following
    // pump step queue the same options again.
    CurrentUserOptions().SetChanged(false);
    // A caller with its own owner id can queue the rest of its operation first and then post the
    // message itself.
    if (owner_id == 0)
        PostPumpActions();
}

void ActionPump::QueueDisconnect(bool close_after, std::uint32_t owner_id)
{
    // Both steps need the same id, so that a failure of the first also removes the second from the
    // queue.
    if (owner_id == 0)
        owner_id = NewOwnerID();
    const auto queue_step = [&](std::int32_t type, const char* text) {
        auto action = std::make_unique<Action>();
        action->type = type;
        action->owner_id = owner_id;
        action->close_after = close_after;
        action->start_text = QString::fromLatin1(text);
        EnqueueAction(std::move(action), true);
    };
    queue_step(kDisconnectWithWarnings, "Disconnecting...");
    queue_step(kFinishDisconnect, "Disconnected");
}

void ActionPump::PumpActionsMessageHandler()
{
    // A message posted before Stop may still arrive after it.
    if (!started_)
        return;

    // This runs before the in-flight test, so changed options are queued even while a request
    // waits for its answer. They go to the head of the queue and may be the very record picked
    // below.
    if (ports_.frame.GetSessionState() != FrameSessionState::Disconnected) {
        COptions& options = ports_.frame.GetUserOptions();
        if (options.IsChanged())
            UpdateUserOptions(std::make_unique<COptions>(options), 0);
    }

    // Returns without posting; otherwise the message would keep coming round for as long as the
    // answer takes.
    if (queue_.CurrentAction() != nullptr || queue_.IsEmpty())
        return;

    Action* const next = NextRecordToPump();
    if (next == nullptr)
        return;
    const std::uint32_t owner = next->owner_id;
    // Reached when a running step of this operation lets messages through. No post is needed, as
    // the outer step posts when it ends.
    if (owner != 0 &&
        std::find(running_owners_.begin(), running_owners_.end(), owner) != running_owners_.end())
        return;
    // Lives until the handler returns, so the owner counts as running throughout the step,
    // including any nested pump message.
    const RunningOwner running(running_owners_, owner);

    std::unique_ptr<Action> action = queue_.Remove(next);
    if (action.get() != next)
        FatalError(kCentralInterfaceFile, "CCentralInterface::PumpActionsMessageHandler", __LINE__);
    if (IsRequestActionType(action->type))
        PumpRequest(std::move(action));
    else if (IsLocalStepActionType(action->type))
        RunLocalStep(std::move(action));
    else
        FatalError(kCentralInterfaceFile, "CCentralInterface::PumpActionsMessageHandler", __LINE__);

    // If a request has just gone out, the next step finds the slot filled and stops there. If the
    // record was dropped or its local step is done, the next step takes the following record.
    PostPumpActions();
}

bool ActionPump::IsSynchronizingDownload(const Action& action)
{
    if (action.object_ids.size() != 1)
        return false;
    vellumcrest_object_info info;
    return ports_.engine.get_object_info(action.object_ids.front(), vellumcrest_object_info::kVersionSummary,
                                         info) &&
           info.has(vellumcrest_object_info::kVersionSummary) && info.is_synchronizing;
}

bool ActionPump::WaitsForTransfer(const Action& action)
{
    // Only the first object id is looked up. An object the engine gives no information on does not
    // hold its record back.
    if (!IsVersionRequestActionType(action.type) || action.object_ids.empty())
        return false;
    // The upload's answers (the last chunk stored, then its end) arrive
    // apart: only the end of the transfer lets a version request through.
    vellumcrest_object_info info;
    return ports_.engine.get_object_info(action.object_ids.front(), vellumcrest_object_info::kVersionSummary,
                                         info) &&
           (info.is_uploading || info.is_synchronizing);
}

// Scans from the head and returns the first record free to go, leaving it in the queue. Example: a
// type 16 record of owner 5 waits for the upload of object 10; a record of owner 5 on object 11 is
// held by its owner, one of owner 7 on object 11 is held by that object, and one of owner 8 on
// object 12 is returned.
Action* ActionPump::NextRecordToPump()
{
    // What a held record holds up: its operation, and its objects.
    std::vector<std::uint32_t> held_owners;
    std::vector<std::int64_t> held_objects;
    for (std::size_t i = 0; i < queue_.Count(); ++i) {
        Action& queued = queue_.At(i);
        const bool follows_held =
            (queued.owner_id != 0 &&
             std::find(held_owners.begin(), held_owners.end(), queued.owner_id) != held_owners.end()) ||
            std::any_of(queued.object_ids.begin(), queued.object_ids.end(), [&](std::int64_t id) {
                return std::find(held_objects.begin(), held_objects.end(), id) != held_objects.end();
            });
        // Records that follow a held one are settled without asking the engine about transfers.
        if (!follows_held && !WaitsForTransfer(queued))
            return &queued;
        // A held record adds its owner and objects whatever held it, which is how the hold spreads
        // down the queue and keeps dependent records in order.
        if (queued.owner_id != 0)
            held_owners.push_back(queued.owner_id);
        held_objects.insert(held_objects.end(), queued.object_ids.begin(), queued.object_ids.end());
    }
    return nullptr;
}

void ActionPump::PumpRequest(std::unique_ptr<Action> action)
{
    // The object is already being downloaded, so this record is destroyed unsent. This is not
    // treated as a failure: the operation's other records stay queued.
    if (action->type == kDownloadVersions && IsSynchronizingDownload(*action))
        return;
    if (action->type == kModifyUserAndOfficeOptions) {
        std::int32_t security_level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        if (!ports_.engine.get_local_office_data(security_level, policy, signature))
            return;
        // Another officer may have configured the office while this record
        // waited: the first configuration is then no longer this user's to send.
        const auto* stored = dynamic_cast<const COfficeOptions*>(policy.get());
        // Either sign is enough: a security level other than -1 or a stored policy marked as set.
        // With no policy, or one of another class, the cast gives null and the level alone
        // decides.
        if (security_level != -1 || (stored != nullptr && stored->PolicySet)) {
            LogMessage("CCentralInterface::PumpActionsMessageHandler: office data stored meanwhile");
            ShowMessage(QStringLiteral("%1 failed.").arg(QString::fromLatin1(ActionTypeToName(action->type))),
                        PromptIcon::Error);
            FailPumpedRequest(std::move(action));
            return;
        }
    }
    // Without a base record there is nothing to compare, and without stored groups nothing can be
    // overwritten; in both cases the request goes on.
    if (action->type == kSetShareGroups && action->share_groups_base != nullptr) {
        std::unique_ptr<vellumcrest_share_groups> stored;
        if (ports_.engine.get_local_share_groups(stored) && stored != nullptr &&
            !SameShareGroups(*stored, *action->share_groups_base)) {
            LogMessage("CCentralInterface::PumpActionsMessageHandler: share groups stored meanwhile");
            ShowMessage(QStringLiteral("%1 failed.\n\nThe share groups have changed meanwhile.")
                            .arg(QString::fromLatin1(ActionTypeToName(action->type))),
                        PromptIcon::Error);
            FailPumpedRequest(std::move(action));
            return;
        }
    }
    // On success the pointer has been emptied and the record sits in the in-flight slot. On
    // failure it is still owned here and can be passed on.
    if (MakeRequest(action))
        return;
    FailPumpedRequest(std::move(action));
}

// The owner id is read before the record is destroyed, and the operation is gone from the queue
// before a possible disconnect starts.
void ActionPump::FailPumpedRequest(std::unique_ptr<Action> action)
{
    OwnerFailed(action->owner_id);
    action.reset();
    if (!ports_.frame.AreLoginChecksDone())
        ports_.frame.Disconnect(false);
}

void ActionPump::ShowMessage(const QString& text, PromptIcon icon)
{
    ports_.prompter.Prompt(nullptr, text, QStringLiteral("Vellumcrest"), icon, PromptButtons::Ok);
}

} // namespace vc::shell
