#pragma once
// The central interface's request traffic: every user command and login-time
// check reaches the engine through here, one request at a time. Commands
// queue Action records (EnqueueAction) and post the pump message; each pump
// message takes the head record and either sends its request (types 0 to 30,
// then the record waits in the in-flight slot for its answer) or runs its
// local step on the user-interface thread (types 31 to 62).
//
// Records of one user operation share an owner id: a record that cannot be
// sent drops the operation's other queued records, and a pump re-entered
// from a modal loop of a step never starts a second record of the same
// operation. Before the login-time checks are done, a request that cannot
// be sent ends the session.
//
// A version request (types 16 to 18) on an object whose upload or download
// the engine reports as queued or running stays queued until that transfer
// ends: the transfer's last answer posts the pump again, and the engine's
// own check never sees it. The records behind it go ahead of it, except
// those of its operation and those that name its object (and, in turn, the
// records that follow those), so that a long transfer holds up neither
// other commands nor a disconnect.
//
// Refused, not fatal (users can reach them): a duplicate of a queued record
// of types 0, 3, 4, 6 or 7, or a type 12 or 13 record that meets a queued
// one (EnqueueAction answers false, drops the operation and says so in the
// status bar); a second type 2 record hands its newer options to the queued
// one. A stored-timestamp mismatch and office data stored while a type 4
// record waited fail the request like a refusal by the engine.
//
// Fatal (the program's own bugs, file "CentralInterface"): queuing before
// Start, type -1, a type outside 0 to 62 or one never queued, a missing
// payload when the record is sent or run, a second in-flight record.
//
// Single-threaded on the user-interface thread.
#include "ui/components/ports/prompter.h"
#include "ui/shell/actions/action_queue.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/actions/pending_store_writer.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/messages_area.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class MessageTarget;

namespace vc::shell {

struct ActionPumpPorts
{
    EnginePort& engine;
    MainFramePort& frame;
    DocumentsArea& documents;
    MessagesArea& messages;
    DocumentSteps& document_steps;
    Prompter& prompter;
    // The main window, which answers the pump message with
    // PumpActionsMessageHandler.
    MessageTarget* window;
};

class ActionPump
{
public:
    // WM_USER + 1010.
    static constexpr std::uint32_t kPumpActionsMessage = 2034;

    explicit ActionPump(const ActionPumpPorts& ports);
    ActionPump(const ActionPump&) = delete;
    ActionPump& operator=(const ActionPump&) = delete;
    ~ActionPump();

    // --- session life ---
    // After login: records may be queued.
    void Start();
    // Refuses further records and destroys the in-flight one.
    void Stop();
    // The session ended: nothing more is sent; queue, slot and transfers are emptied.
    void EndSession();
    bool IsStarted() const { return started_; }
    bool IsShuttingDown() const { return shutting_down_; }

    // --- queuing ---
    std::uint32_t NewOwnerID() { return queue_.NewOwnerID(); }
    // Takes the record, at the tail or the head. False when refused as a
    // duplicate (the record is destroyed); the caller abandons its operation.
    bool EnqueueAction(std::unique_ptr<Action> action, bool at_tail);
    // A rule that may refuse records besides the pump's own refusals; a
    // record it refuses is dropped with its operation's other queued records,
    // as a duplicate is. None unless set: every command must get through a
    // refusal, and tests set one to make it happen.
    using AdmissionRule = std::function<bool(const Action& action)>;
    void SetAdmissionRule(AdmissionRule admits) { admits_ = std::move(admits); }
    // Posts the pump message to the main window.
    void PostPumpActions();
    // One pump step.
    void PumpActionsMessageHandler();
    // Sends one request record. True: the record is in flight (taken from
    // the pointer). False: it stays the caller's to destroy.
    bool MakeRequest(std::unique_ptr<Action>& action);
    // Destroys the owner's queued records (none for owner 0).
    void OwnerFailed(std::uint32_t owner_id);
    // Queues the options (type 2) at the head and clears the current
    // options' changed flag; posts the pump message only for owner 0.
    void UpdateUserOptions(std::unique_ptr<COptions> options, std::uint32_t owner_id);
    // Queues the disconnect steps 31 and 32 at the tail under the owner (a
    // new one for 0); posts nothing.
    void QueueDisconnect(bool close_after, std::uint32_t owner_id);

    // States whose pending stores are written before each request is sent;
    // each stays registered until removed (before it is destroyed).
    void AddPendingStoreWriter(PendingStoreWriter& writer);
    void RemovePendingStoreWriter(PendingStoreWriter& writer);

    ActionQueue& Queue() { return queue_; }
    const ActionQueue& Queue() const { return queue_; }
    // Upload and download records by request id while their transfer runs.
    std::map<std::uint32_t, std::unique_ptr<Action>>& Transfers() { return transfers_; }

private:
    void RefuseDuplicate(std::unique_ptr<Action> action);
    void FailPumpedRequest(std::unique_ptr<Action> action);
    void PumpRequest(std::unique_ptr<Action> action);
    bool IsSynchronizingDownload(const Action& action);
    bool WaitsForTransfer(const Action& action);
    // The queued record the next pump step takes; null when every one waits.
    Action* NextRecordToPump();
    void RunLocalStep(std::unique_ptr<Action> action);
    bool SendRequest(Action& action);
    bool CurrentUserTimestampMatches(const Action& action);
    bool StoredTimestampMatches(std::int64_t object_id, std::uint64_t timestamp, const char* mismatch_line);
    COptions& CurrentUserOptions();
    void ShowMessage(const QString& text, PromptIcon icon);

    ActionPumpPorts ports_;
    ActionQueue queue_;
    std::map<std::uint32_t, std::unique_ptr<Action>> transfers_;
    std::vector<std::uint32_t> running_owners_;
    std::vector<PendingStoreWriter*> store_writers_;
    bool started_ = false;
    bool shutting_down_ = false;
    AdmissionRule admits_;
};

} // namespace vc::shell
