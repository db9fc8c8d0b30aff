// The chat controller's session, its requests and its reactions to the
// engine's answers and the server's chat events.
#include "ui/chat/controller/chat_interface.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/chat/window/chat_frame.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/components/users/vouched_sender.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/chat_log_record.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <algorithm>

namespace {

constexpr std::int32_t kUntrusted = 1;
const QString kCaption = QStringLiteral("Vellumcrest");

// Start and completion texts left null keep the action's own defaults, as for leaving a chat and
// sending a line. Owner 0 is used for requests made before a chat has a window; the others carry
// the owner id of their window.
std::unique_ptr<Action> MakeChatAction(std::int32_t type, std::uint32_t owner, const char* start = nullptr,
                                       const char* completion = nullptr)
{
    auto action = std::make_unique<Action>();
    action->type = type;
    action->owner_id = owner;
    if (start != nullptr)
        action->start_text = QString::fromLatin1(start);
    if (completion != nullptr)
        action->completion_text = QString::fromLatin1(completion);
    return action;
}

} // namespace

CChatInterface::CChatInterface(const ChatInterfacePorts& ports) : ports_(ports) {}

CChatInterface::~CChatInterface()
{
    // Windows left at the program's end go with the controller.
    if (state_ != nullptr)
        for (const auto& [chat_id, frame] : OpenFrames())
            delete frame;
}

// The state exists from Start until Stop; asking for it outside that span is fatal. Code that may
// run outside it tests state_ itself.
CChatState& CChatInterface::GetStateObject() const
{
    if (state_ == nullptr)
        VC_FATAL("CChatInterface::GetStateObject");
    return *state_;
}

QString CChatInterface::GetCurrentUserName() const
{
    return ports_.central.GetCurrentUserName();
}

QString CChatInterface::GetOfficeName() const
{
    return ports_.central.GetOfficeName();
}

const COptions* CChatInterface::GetUserOptions()
{
    // Null while the frame has no user data, so callers must test the result.
    return ports_.frame.HasUserData() ? &ports_.frame.GetUserOptions() : nullptr;
}

SpellChecker* CChatInterface::GetSpellChecker()
{
    return &ports_.central.GetSpellChecker();
}

bool CChatInterface::IsOnline() const
{
    return ports_.central.IsOnline(true);
}

bool CChatInterface::IsOfflineReady() const
{
    // The window's session state and the engine must agree: a frame that says Offline is not
    // enough while the engine's session is not ready. SendChatMessage accepts lines in this state
    // as well as online.
    return ports_.frame.GetSessionState() == vc::shell::FrameSessionState::Offline &&
           ports_.engine.is_session_ready() && ports_.engine.is_offline();
}

bool CChatInterface::CanChat() const
{
    return !ports_.frame.IsLockedOut() && !ports_.central.IsShuttingDown() && IsOnline();
}

// Returns a copy of the list, so a caller may close chats while looping over it, as Stop does. The
// pointers are borrowed and die with their windows. Without a state the list is empty.
std::vector<std::pair<std::int64_t, CChatFrame*>> CChatInterface::OpenFrames() const
{
    std::vector<std::pair<std::int64_t, CChatFrame*>> frames;
    if (state_ == nullptr)
        return frames;
    int position = state_->GetStartPosition();
    while (position != CChatState::kNoPosition) {
        std::int64_t chat_id = 0;
        ChatStateFrame* frame = state_->GetNextFrame(position, chat_id);
        // NewChat puts CChatFrame objects into the state, which is what makes this cast valid;
        // another kind of ChatStateFrame added there would break it.
        frames.emplace_back(chat_id, static_cast<CChatFrame*>(frame));
    }
    return frames;
}

CChatFrame* CChatInterface::FindFrame(std::int64_t chat_id) const
{
    // Null both for an unknown chat and when there is no state, so callers that want to keep an
    // event for later must test state_ separately.
    for (const auto& [id, frame] : OpenFrames())
        if (id == chat_id)
            return frame;
    return nullptr;
}

void CChatInterface::Queue(std::unique_ptr<Action> action)
{
    // Copied now because the action is moved away before the last log line needs its type.
    const std::int32_t type = action->type;
    // After the session's end nothing more is sent.
    if (!ports_.central.Pump().IsStarted()) {
        LogMessageFormat("CChatInterface: a request of type %d after the session's end is dropped", type);
        return;
    }
    // A refusal is only logged; the caller does not learn that its request was lost.
    if (!ports_.central.Pump().EnqueueAction(std::move(action), true))
        LogMessageFormat("CChatInterface: a request of type %d was not queued", type);
}

void CChatInterface::PostPump()
{
    ports_.central.Pump().PostPumpActions();
}

// --- the session ---

bool CChatInterface::Start()
{
    // The cast tells a usable state from a missing one and from one of another kind; the last two
    // both lead to a new, empty state, so Start has no failing path.
    std::unique_ptr<vellumcrest_serialized_object> loaded = ports_.central.RetrieveState(kStateKind);
    if (auto* read = dynamic_cast<CChatState*>(loaded.get()); read != nullptr) {
        // Both pointers name the same object, so loaded must let go of it before state_ takes it,
        // or it would be deleted twice.
        loaded.release();
        state_.reset(read);
    } else {
        // A state this computer cannot read back must not keep the user
        // from logging in: the chats it held are lost, the session goes on.
        if (loaded != nullptr)
            LogMessage("CChatInterface::Start: the stored chat state is of another kind; a new one is used");
        state_ = std::make_unique<CChatState>();
    }
    state_->SetController(this);
    store_owed_ = false;
    // From here on StoreState has an effect; Stop turns it off again.
    started_ = true;
    return true;
}

// Tells each window that its chat is ending but closes none: the frames stay in the state.
void CChatInterface::EndChatsInWindows()
{
    for (const auto& [chat_id, frame] : OpenFrames())
        frame->EndChat();
}

void CChatInterface::Store()
{
    if (state_ == nullptr)
        return;
    bool null_key = false;
    // Nothing is written when the engine cannot say whether the user has a null key, or says that
    // he has. Both cases leave store_owed_ as it was.
    if (!ports_.engine.user_has_null_key(null_key) || null_key)
        return;
    if (ports_.engine.store_local_persistent_state(kStateKind, *state_)) {
        store_owed_ = false;
        return;
    }
    // The disk is outside the program: the state stays in memory and the
    // next store writes it.
    LogMessage("CCentralInterface::StoreState - state object storage failed");
    store_owed_ = true;
}

void CChatInterface::StoreState()
{
    if (state_ == nullptr || !started_)
        return;
    // The windows get their EndChat before the state is written, not after it.
    EndChatsInWindows();
    Store();
}

// Ends and closes each open chat, saving its log, and then drops the state. The state must outlive
// the loop, since CloseChat removes the frame from it and may add a record to it.
void CChatInterface::Stop()
{
    if (state_ != nullptr) {
        for (const auto& [chat_id, frame] : OpenFrames()) {
            frame->EndChat();
            CloseChat(*frame, true);
        }
        state_.reset();
    }
    started_ = false;
}

bool CChatInterface::RetryChatLogs()
{
    if (ports_.central.IsShuttingDown() || !IsOnline() || state_ == nullptr ||
        state_->GetChatStateInfoCount() == 0)
        return true;
    // Goes from the last record to the first so that a removal does not move the records still to
    // be visited. With records 0, 1 and 2, when 2 succeeds and 1 does not, 2 is removed and both 1
    // and 0 stay for a later try.
    for (int index = state_->GetChatStateInfoCount() - 1; index >= 0; --index) {
        // False means offline, shutting down, or a user who wants another try later; stopping here
        // spares him the same question for each remaining record.
        if (!TryCreateChatLog(state_->GetChatStateInfo(index)))
            break;
        state_->RemoveChatStateInfo(index);
    }
    Store();
    return true;
}

void CChatInterface::SetLockout(bool locked_out)
{
    // Reaches only the windows open now; NewChat locks a later one itself when chatting is not
    // possible.
    for (const auto& [chat_id, frame] : OpenFrames())
        frame->SetLockedOut(locked_out);
}

// Returns true when disconnecting may go on. False comes only after the message, for an online
// session with open chat windows; the windows are left for the user to close.
bool CChatInterface::WarnOpenChats()
{
    if (ports_.central.IsShuttingDown() ||
        ports_.frame.GetSessionState() != vc::shell::FrameSessionState::Online || state_ == nullptr ||
        state_->GetFrameCount() == 0)
        return true;
    ports_.prompter.Prompt(ports_.dialog_parent,
                           QStringLiteral("You must close your open chats before disconnecting."), kCaption,
                           PromptIcon::Information, PromptButtons::Ok);
    return false;
}

bool CChatInterface::IsCommandEnabled(int code)
{
    // Comes before the check of the code, so during a transaction the answer is false whatever the
    // command.
    if (ports_.frame.IsTransactionRunning())
        return false;
    if (code != kNewChatCommand) {
        LogMessage("CChatInterface::IsCommandEnabled: illegal/unknown command");
        VC_FATAL_TEXT("CChatInterface::IsCommandEnabled", "illegal/unknown command");
    }
    return !ports_.central.IsShuttingDown() &&
           ports_.frame.GetSessionState() == vc::shell::FrameSessionState::Online;
}

// --- opening a chat ---

void CChatInterface::StartNewChat(const QStringList& names)
{
    // Both snapshots are needed for the share list dialog; without either one the request ends
    // with no message.
    std::unique_ptr<vellumcrest_user_info> users;
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr ||
        !ports_.engine.get_local_share_groups(groups) || groups == nullptr)
        return;
    const std::int32_t months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    // One test serves both the candidates and the preselection, so a user who is offline or may
    // not join a share list is neither offered nor preselected.
    const auto may_chat = [months](const vellumcrest_user& user) {
        return user.online && vc::users::MayJoinShareList(user, months);
    };
    std::vector<std::string> candidates;
    for (const auto& user : users->get_users())
        if (user != nullptr && may_chat(*user))
            candidates.push_back(user->get_username());
    const std::string me = GetCurrentUserName().toStdString();
    // The current user can be a candidate too, so a list that is not empty is no proof of company:
    // with only his own name in it the message below appears, while one more name lets the dialog
    // open.
    const bool others = std::any_of(candidates.begin(), candidates.end(),
                                    [&me](const std::string& name) { return name != me; });
    if (!others) {
        ports_.prompter.Prompt(ports_.dialog_parent,
                               QStringLiteral("There are no other users currently online."), kCaption,
                               PromptIcon::Information, PromptButtons::Ok);
        return;
    }

    vellumcrest_object_share_list share_list;
    for (const QString& name : names) {
        // The names come from the user directory's selection: one the
        // snapshot no longer holds is simply not preselected.
        const vellumcrest_user* user = users->lookup(name.toStdString());
        if (user != nullptr && may_chat(*user))
            share_list.set_full_share(user->get_username());
    }
    std::int32_t word = 0;
    // The current user belongs to the chat even when the selection did not name him; the test
    // avoids adding him a second time.
    if (!share_list.get_permissions(me, word))
        share_list.set_full_share(me);

    // The candidates limit who can be picked, and share_list is read below as the user's choice.
    // Any result but OK gives up the chat with nothing queued.
    const int chosen = ports_.accounts.ShareList(
        QStringLiteral("Select Users for Chat"), QStringLiteral("Select the users for this chat:"),
        share_list, *users, *groups, &candidates, kMinimumParticipants, GetCurrentUserName());
    if (chosen != vc::shell::kResultOk)
        return;

    if (users->get_share_list_trust_level(share_list) == kUntrusted) {
        vc::shell::KeySignatures signatures;
        // Cancelling the signing cancels the chat as well. An OK without signatures goes on to
        // open the chat, with no signing request.
        if (ports_.security.KeySigningOnDemand(*users, share_list, false, signatures, ports_.dialog_parent) !=
            vc::shell::kResultOk)
            return;
        if (!signatures.empty()) {
            auto sign = MakeChatAction(kKeySignaturesAction, 0, "Updating key signatures...",
                                       "Key signatures updated");
            sign->key_signatures = std::move(signatures);
            // Queued ahead of the open request; the single PostPump at the end serves both.
            Queue(std::move(sign));
        }
    }

    auto open = MakeChatAction(kOpenChatAction, 0, "Starting chat...", "Chat started");
    int index = share_list.get_first_share();
    // get_next_share moves index on to the next entry, and a negative index ends the loop.
    while (index >= 0) {
        std::string name;
        std::int32_t permissions = 0;
        share_list.get_next_share(index, name, permissions);
        open->user_names.append(QString::fromStdString(name));
    }
    const auto stamp = static_cast<std::uint64_t>(users->get_newest_user_timestamp());
    // The 64-bit stamp travels as two 32-bit words, low word first: 0x0000000500000007 becomes {7,
    // 5}. The cast to unsigned keeps the shift free of sign bits.
    open->chat_arguments = {static_cast<std::uint32_t>(stamp), static_cast<std::uint32_t>(stamp >> 32)};
    Queue(std::move(open));
    // No window is made yet: OnOpenChatResponse does that through NewChat when the answer arrives.
    PostPump();
}

void CChatInterface::NewChat(std::int64_t chat_id, const QString& creator, const QStringList& participants,
                             std::int32_t trust_level)
{
    // Both the answer to one's own request and the server's notice of another's chat end up here,
    // and the notice can arrive while there is no state to hold the window.
    if (state_ == nullptr)
        return;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr)
        return;
    ChatFrameInfo info;
    // The window keeps this id, and CloseChat puts it into the leave request as the owner.
    info.OwnerId = ports_.central.Pump().NewOwnerID();
    info.ChatId = chat_id;
    info.Creator = creator;
    info.Participants = participants;
    // Sorted before the loop because the full names and status texts are appended in the same
    // order and matched by position. Case is ignored: bob, Carl, Alice becomes Alice, bob, Carl.
    std::stable_sort(
        info.Participants.begin(), info.Participants.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : info.Participants) {
        const vellumcrest_user* user = users->lookup(name.toStdString());
        if (user == nullptr) {
            // The opener signed the list: the participant is shown by name.
            LogMessageFormat(
                "CChatInterface::NewChat: participant %s of chat %lld is not among the local users",
                name.toStdString().c_str(), static_cast<long long>(chat_id));
            // Empty entries keep the three lists in step: if the second of three participants is
            // unknown, the third still has its name and status at index 2.
            info.FullNames.append(QString());
            info.StatusTexts.append(QString());
            continue;
        }
        info.FullNames.append(QString::fromStdString(user->get_full_name()));
        // The office tells a user's own presence to the others only: one's
        // own row shows the status one has chosen.
        info.StatusTexts.append(name.compare(GetCurrentUserName(), Qt::CaseInsensitive) == 0
                                    ? ports_.frame.GetUserStatus()
                                    : QString::fromStdString(user->get_activity_text()));
    }
    info.Controller = this;
    info.TrustLevel = trust_level;

    // Held by a unique_ptr until loading has succeeded, so the failure path below frees the
    // window.
    auto frame = std::make_unique<CChatFrame>(info);
    if (!frame->MyLoadFrame()) {
        LogMessage("CChatInterface::NewChat - MyLoadFrame failed");
        ports_.prompter.Prompt(
            ports_.dialog_parent,
            QStringLiteral("Error: unable to create chat frame window.\n\nThis may be due to "
                           "resource exhaustion. Please close some applications and try again."),
            kCaption, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    // From here the window is reached through the state; it ends through CloseChat or, at the
    // latest, in the destructor.
    CChatFrame* shown = frame.release();
    state_->AddFrame(chat_id, shown);
    // Lines and departures that came before the window were kept under the chat's id. They are
    // handed over before the window is first shown.
    if (std::unique_ptr<ChatOrphans> orphans = state_->TakeOrphans(chat_id); orphans != nullptr)
        shown->SetOrphans(*orphans);
    // Someone who opened the chat himself sees it at once; a chat opened by another starts
    // minimized and does not cover his work.
    shown->ShowFirst(GetCurrentUserName() == creator ? CChatFrame::kShowNormal : CChatFrame::kShowMinimized);
    // SetLockout reached only the windows that existed at the time, so one made during a lockout,
    // or while offline, is locked here.
    if (!CanChat())
        shown->SetLockedOut(true);
}

void CChatInterface::ActivateChatFrame(std::int64_t chat_id)
{
    CChatFrame* frame = FindFrame(chat_id);
    if (frame == nullptr)
        return;
    // Raising and activating do not restore a minimized window, so that has to come first.
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
}

// --- closing a chat ---

void CChatInterface::CloseChat(CChatFrame& frame, bool save_log)
{
    // Copied because it is needed after the frame is destroyed.
    const std::int64_t chat_id = frame.Info().ChatId;
    // The server is told only while it can be reached; the window closes either way.
    if (!ports_.central.IsShuttingDown() && IsOnline()) {
        auto leave = MakeChatAction(kLeaveChatAction, frame.Info().OwnerId);
        leave->chat_id = chat_id;
        Queue(std::move(leave));
        PostPump();
    }
    // The record is a copy taken while the window still exists, since the log is written after the
    // window is gone.
    const ChatStateInfo record = frame.GetChatRecord();
    // The frame leaves the state before it is destroyed, so FindFrame and OpenFrames cannot return
    // a dead window. A missing state is fatal here, which is why state_ is used below without a
    // test.
    GetStateObject().RemoveFrame(chat_id);
    frame.DestroyFrame();
    // A record whose log could not be made waits in the state for RetryChatLogs. With save_log
    // false it is dropped without a try.
    if (save_log && !TryCreateChatLog(record))
        state_->AddChatStateInfo(record);
}

// The result says whether the record is finished with, not whether a document was made: true also
// when the user declines another try. While offline or shutting down it is false, and no question
// is asked.
bool CChatInterface::TryCreateChatLog(const ChatStateInfo& record)
{
    if (ports_.central.IsShuttingDown() || !IsOnline())
        return false;
    ChatLogRecord log;
    log.start_time = record.StartTime;
    log.end_time = record.EndTime;
    log.creator = record.Creator.str();
    for (const WipedText& name : record.Participants)
        log.participants.push_back(name.str());
    log.log_text = record.Log.str();
    if (ports_.documents.CreateChatLogDoc(log))
        return true;
    const PromptAnswer answer = ports_.prompter.Prompt(
        ports_.dialog_parent,
        QStringLiteral(
            "Failed to create chat log document.\n\nDo you wish to re-attempt this at the beginning of the "
            "next session?"),
        kCaption, PromptIcon::Warning, PromptButtons::YesNo);
    // Yes gives false, so the callers keep the record; any other answer gives true, and the record
    // is let go.
    return answer != PromptAnswer::Yes;
}

// --- lines ---

void CChatInterface::SendChatMessage(std::uint32_t owner_id, std::int64_t chat_id,
                                     std::unique_ptr<VellumcrestChat> message)
{
    if (message == nullptr)
        VC_FATAL("CChatInterface::SendChatMessage");
    // A line that can be neither sent nor queued for an offline session is dropped here without a
    // message, and freed with its unique_ptr.
    if (!IsOnline() && !IsOfflineReady())
        return;
    auto send = MakeChatAction(kSendChatAction, owner_id);
    send->chat_id = chat_id;
    send->chat_message = std::move(message);
    Queue(std::move(send));
    PostPump();
}

// --- answers and notifications ---

void CChatInterface::OnOpenChatResponse(Action& action, std::int64_t trust_level)
{
    // The answer belongs to a request of this user, so he is passed as the creator and the window
    // opens at normal size.
    NewChat(action.chat_id, GetCurrentUserName(), action.user_names, static_cast<std::int32_t>(trust_level));
}

void CChatInterface::OnChatMessageResponse(Action& action)
{
    const auto* line = dynamic_cast<const VellumcrestChat*>(action.chat_message.get());
    CChatFrame* frame = FindFrame(action.chat_id);
    // SendChatMessage shows nothing itself; one's own line appears here, once its answer is in. If
    // the window was closed meanwhile, or the answer carries no chat line, nothing is shown.
    if (frame != nullptr && line != nullptr)
        frame->ShowChatMessage(*line);
}

void CChatInterface::ServerNotificationUserStatus(const QString& user_name, const QString& status)
{
    // Goes to each open window without a check whether the user takes part in that chat.
    for (const auto& [chat_id, frame] : OpenFrames())
        frame->UserStatus(user_name, status);
}

void CChatInterface::ServerNotificationOpenChat(const QStringList& participants, const QString& creator,
                                                std::int64_t chat_id, std::int64_t trust_level)
{
    NewChat(chat_id, creator, participants, static_cast<std::int32_t>(trust_level));
}

void CChatInterface::ServerNotificationChatMessage(std::int64_t chat_id, const QString& user_name,
                                                   std::unique_ptr<vellumcrest_serialized_object>& message)
{
    // The pointer only borrows the line: message stays the owner through all the early returns
    // below.
    auto* line = dynamic_cast<VellumcrestChat*>(message.get());
    if (line == nullptr) {
        LogMessageFormat(
            "CChatInterface::ServerNotificationChatMessage: a line of chat %lld from %s is no chat "
            "line; dropped",
            static_cast<long long>(chat_id), user_name.toStdString().c_str());
        return;
    }
    // The engine vouches for the notification's sender, not for the name
    // the sender wrote into the payload.
    if (!IsVouchedSender(line->Sender.view(), user_name.toStdString())) {
        LogMessageFormat("CChatInterface::ServerNotificationChatMessage: a line of chat %lld from %s names "
                         "another sender; dropped",
                         static_cast<long long>(chat_id), user_name.toStdString().c_str());
        return;
    }
    if (CChatFrame* frame = FindFrame(chat_id); frame != nullptr) {
        // The window is only shown the line; ownership stays with the caller's pointer.
        frame->ShowChatMessage(*line);
        return;
    }
    if (state_ == nullptr)
        return;
    // Let go only now that the line will be kept: the orphan takes the same object through line,
    // and two owners would delete it twice.
    message.release();
    // Kept with its time of arrival under the chat's id until NewChat makes the window and
    // collects it.
    state_->AddOrphan(chat_id,
                      ChatOrphan::Received(std::unique_ptr<VellumcrestChat>(line), ports_.clock.Now()));
}

void CChatInterface::ServerNotificationUserLeftChat(std::int64_t chat_id, const QString& user_name)
{
    if (CChatFrame* frame = FindFrame(chat_id); frame != nullptr) {
        frame->UserLeft(user_name);
        return;
    }
    // A departure from a chat without a window is kept beside that chat's early lines, so the
    // window learns of it when it opens. With no state the event is dropped.
    if (state_ != nullptr)
        state_->AddOrphan(chat_id, ChatOrphan::Left(WipedText(user_name.toStdString()), ports_.clock.Now()));
}
