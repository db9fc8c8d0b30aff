// The enabling of the message commands: each message's command-enable word
// (computed when it is sorted, cached with the session state), and the rule
// of every command code over the session, the filters and the selection.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_read_rules.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

// The codes run without a gap from kFirstCommand (62) to kLastCommand (81), and IsCommandEnabled
// has a case for each. Twelve of them are also decided per message and own a bit in the enable
// word through CommandToShiftCount; the rest depend on the session, the filters or the policy
// alone.
constexpr int kCmdDelete = 62;
constexpr int kCmdSelectAll = 63;
constexpr int kCmdView = 64;
constexpr int kCmdNew = 65;
constexpr int kCmdReply = 66;
constexpr int kCmdReplyAll = 67;
constexpr int kCmdForward = 68;
constexpr int kCmdDownload = 69;
constexpr int kCmdDownloadAll = 70;
constexpr int kCmdRemoveLocalCopy = 71;
constexpr int kCmdMarkAsRead = 72;
constexpr int kCmdMarkAllAsRead = 73;
constexpr int kCmdFlag = 74;
constexpr int kCmdAudit = 75;
constexpr int kCmdEmptyDeleted = 76;
constexpr int kCmdEmailNotification = 77;
constexpr int kCmdRestore = 78;
constexpr int kCmdArchive = 79;
constexpr int kCmdPrint = 80;
constexpr int kCmdSearch = 81;

constexpr std::uint64_t MessageBit(int shift)
{
    // The 1 is widened to 64 bits before the shift, because the enable word is 64 bits wide; the
    // shift must stay within 0 to 63.
    return std::uint64_t{1} << shift;
}

// The fallback is one static object, so the returned reference stays valid when no options are
// loaded. With loaded options the reference is only as good as the caller's pointer.
const COfficeOptions& MessagePolicyOrDefaults(const COfficeOptions* loaded)
{
    static const COfficeOptions defaults;
    return loaded != nullptr ? *loaded : defaults;
}

} // namespace

bool CMsgInterface::IsSessionOnline() const
{
    return ports_.central.IsOnline(true);
}

bool CMsgInterface::IsSessionUsable() const
{
    return ports_.central.IsOnline(false);
}

// Not the opposite of IsSessionOnline: both can be false at once, for example while the engine's
// session is not ready. Callers that need a working session of either sort therefore test both.
bool CMsgInterface::IsSessionOffline() const
{
    return ports_.frame.GetSessionState() == vc::shell::FrameSessionState::Offline &&
           ports_.engine.is_session_ready() && ports_.engine.is_offline();
}

// Builds the word from bits numbered as in CommandToShiftCount. Online, an unread, unmarked, fully
// downloaded message gets bits 0 to 4 and 7 to 10, which is 0x79F. Needs a snapshot read with
// kSortParts, since lock, header and private data are all consulted.
std::uint64_t CMsgInterface::ComputeEnableWord(const vellumcrest_object_info& info)
{
    // View, Audit and Send Email Notification need nothing of the session.
    std::uint64_t word = MessageBit(1) | MessageBit(9) | MessageBit(10);
    const Parts parts = PartsOf(info, "CMsgInterface::ComputeEnableWord");
    // Such a message keeps only bits 1, 9 and 10 (0x602). None of them is in kOfflineMask, so
    // returning before the offline conversion changes nothing.
    if (parts.header == nullptr || parts.private_data == nullptr)
        return word;
    const bool online = IsSessionOnline();
    const bool marked = parts.private_data->MarkedForDeletion;
    const std::string user = GetCurrentUserName().toStdString();
    if (online) {
        bool may_delete = true;
        // Only a marked message locked by somebody else needs the engine's answer. Both the call
        // and its answer must be true, so a failed query withholds Delete.
        if (marked && info.is_locked && info.lock_user_name != user) {
            bool allowed = false;
            may_delete =
                ports_.engine.can_delete_object(static_cast<std::int64_t>(info.object_id), allowed) &&
                allowed;
        }
        if (may_delete)
            word |= MessageBit(0);
        word |= MessageBit(2) | MessageBit(3) | MessageBit(4);
        // A message whose download is already running is not offered for download again, although
        // it stays in the download filter until it has arrived.
        if (!info.is_synchronizing && info.is_unsynchronized)
            word |= MessageBit(5);
        if (IsMessageUnread(*parts.header, *parts.private_data, user))
            word |= MessageBit(7);
        if (marked)
            word |= MessageBit(11);
    }
    if (online || parts.private_data->Flag != 0)
        word |= MessageBit(8);
    // Comes last so that it also clears bit 8, which a flagged message gets above without being
    // online.
    if (IsSessionOffline())
        word = ConvertToOffline(word);
    return word;
}

void CMsgInterface::StoreEnableWord(const vellumcrest_object_info& info)
{
    // The word is stored under the snapshot's own object_id, so the caller must have that field
    // filled; SortMessage sets it before calling here.
    enable_words_.SetAt(static_cast<std::int64_t>(info.object_id), ComputeEnableWord(info));
}

// The bit positions are shared with ComputeEnableWord, kOfflineMask and the words in the stored
// cache, so a renumbering must reach all of them. Reply, code 66, gives 2 and thus the mask 0x4. A
// command without a per-message bit, such as New or Print, is fatal here.
int CMsgInterface::CommandToShiftCount(int code)
{
    switch (code) {
    case kCmdDelete:
        return 0;
    case kCmdView:
        return 1;
    case kCmdReply:
        return 2;
    case kCmdReplyAll:
        return 3;
    case kCmdForward:
        return 4;
    case kCmdDownload:
        return 5;
    case kCmdRemoveLocalCopy:
        return 6;
    case kCmdMarkAsRead:
        return 7;
    case kCmdFlag:
        return 8;
    case kCmdAudit:
        return 9;
    case kCmdEmailNotification:
        return 10;
    case kCmdRestore:
        return 11;
    default:
        VC_FATAL("CommandToShiftCount");
    }
}

bool CMsgInterface::IsCommandEnabledForSelection(const Ids& ids, int code, bool all)
{
    // Without this check an empty selection would pass the loop and answer true when all is set.
    if (ids.empty())
        return false;
    const std::uint64_t bit = MessageBit(CommandToShiftCount(code));
    for (const std::int64_t id : ids) {
        // The words may come from the stored cache, read back from the disk:
        // a message it left without one allows nothing.
        const std::uint64_t* word = enable_words_.PLookup(id);
        const bool has = word != nullptr && (*word & bit) != 0;
        // The first message that settles the question ends the loop: one lacking the bit for all,
        // one having it for any.
        if (all && !has)
            return false;
        if (!all && has)
            return true;
    }
    // No message settled it: with all set, each one had the bit, so true; otherwise none had it,
    // so false.
    return all;
}

// The general conditions come first and the rule of the single command last. The answer rests on
// the stored enable words, so a message's change shows here only after its word has been stored
// again.
bool CMsgInterface::IsCommandEnabled(int code)
{
    if (code < kFirstCommand || code > kLastCommand)
        VC_FATAL_TEXT("CMsgInterface::IsCommandEnabled", "illegal/unknown command");
    // While a transaction runs only Select All can stay enabled, and it must still pass the
    // session checks below.
    if (ports_.frame.IsTransactionRunning() && code != kCmdSelectAll)
        return false;
    const vc::shell::FrameSessionState session = ports_.frame.GetSessionState();
    if (session != vc::shell::FrameSessionState::Online && session != vc::shell::FrameSessionState::Offline)
        return false;
    if (state_ == nullptr)
        return false;

    Ids selected;
    View().GetSelectedObjectIDs(selected);
    const auto count = selected.size();
    // The three helpers run only when a case calls them, so commands without a per-message bit
    // never reach CommandToShiftCount. Each also requires the messages area to be active and a
    // selection to exist.
    const auto any = [&] {
        return active_ && count >= 1 && IsCommandEnabledForSelection(selected, code, false);
    };
    const auto every = [&] {
        return active_ && count >= 1 && IsCommandEnabledForSelection(selected, code, true);
    };
    const auto one = [&] {
        return active_ && count == 1 && IsCommandEnabledForSelection(selected, code, true);
    };
    const COfficeOptions& policy = MessagePolicyOrDefaults(ports_.central.GetLoadedOfficeOptions());

    switch (code) {
    case kCmdDelete:
    case kCmdRestore:
        return every();
    case kCmdSelectAll:
        return active_;
    case kCmdView:
    case kCmdReply:
    case kCmdReplyAll:
    case kCmdForward:
    case kCmdAudit:
        return one();
    case kCmdNew:
    case kCmdArchive:
        return IsSessionUsable();
    case kCmdDownload:
    case kCmdRemoveLocalCopy:
    case kCmdMarkAsRead:
    case kCmdFlag:
        return any();
    case kCmdDownloadAll:
        // The bulk commands work on a filter's whole contents, so they ask for neither a selection
        // nor an active messages area.
        return IsSessionUsable() && CountInFilter(kDownload) != 0;
    case kCmdMarkAllAsRead:
        return IsSessionUsable() && CountInFilter(kUnread) != 0;
    case kCmdEmptyDeleted:
        return IsSessionUsable() && CountInFilter(kDeleted) != 0;
    case kCmdEmailNotification:
        return policy.AllowEmailNotification && any();
    case kCmdPrint:
        // Print has no bit in the enable word; the office policy and a selection of any size
        // decide it.
        return policy.AllowPrint && active_ && count >= 1;
    case kCmdSearch:
        // Search is off when its filter is hidden, or when it is already shown in the active area
        // and choosing it would change nothing.
        return !ports_.central.GetUserOptions().IsFilterHidden(static_cast<std::int32_t>(kSearch)) &&
               !(current_filter_ == kSearch && active_);
    default:
        return false;
    }
}
