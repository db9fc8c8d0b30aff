// Reply, Reply All and Forward: a compose window pre-filled from a message.
// Opening one counts as reading the message: online, it is marked read and
// its sender's receipt request handled before the window opens, under one
// owner, and the pump runs only when that queued something.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/quote_text.h"
#include "ui/messages/controller/reply_text.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"

#include <string>
#include <vector>

namespace {

// Creation time, header and text.
constexpr std::uint32_t kAnswerParts = kVouchedHeaderParts | vellumcrest_object_info::kMetadataObject;
constexpr char kGone[] = "Message no longer exists.";

// How the original text is quoted.
struct Quoting
{
    // While this is false, AnswerText passes no quoting at all, so the prefix and line length
    // below have no effect.
    bool on = false;
    std::string prefix;
    std::uint32_t line_length = 0;
};

// The user's full name, or empty when the engine cannot look it up.
bool LookUpFullName(vc::shell::EnginePort& engine, const std::string& user_name, std::string& full_name)
{
    full_name.clear();
    return engine.lookup_username(user_name, full_name);
}

// Gathers sender, sent time, recipients, subject and body from one message and hands them to the
// shared text builder. Replies and forwards both come through here and differ only in the quoting
// passed in.
std::string AnswerText(vc::shell::EnginePort& engine, const vellumcrest_object_info& info,
                       const Quoting& quoting)
{
    // Both parts must be present, or the check below is a fatal error; OpenAnswer makes the same
    // test first and gives up quietly. The metadata pointer refers into info, which has to stay
    // alive until the text is built.
    const VellumcrestMessage* header = VouchedMessageHeader(info, "CMsgInterface::BuildReplyText");
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    if (header == nullptr || metadata == nullptr)
        FatalErrorWithText(__FILE__, "CMsgInterface::BuildReplyText", __LINE__, "no header or text");

    // A recipient whose name cannot be looked up (no open session) adds
    // only the separator.
    WipingString to;
    for (const WipedText& recipient : header->Recipients) {
        // The test is on the text so far, not on the position. With three recipients of whom only
        // the second has no name found, the result is the first pair, "; ; " and the third pair;
        // if only the first fails, no separator comes before the second.
        if (!to.empty())
            to.append("; ");
        std::string full_name;
        if (LookUpFullName(engine, recipient.str(), full_name))
            vc::messages::AppendNamePair(to, full_name, recipient.view());
    }
    std::string sender_full_name;
    // The result is ignored on purpose here: the sender's pair is appended even when the full name
    // stayed empty, so the user name is still passed on.
    LookUpFullName(engine, header->Sender.str(), sender_full_name);
    WipingString from;
    vc::messages::AppendNamePair(from, sender_full_name, header->Sender.view());
    const std::string sent = LongDateTimeFormat(info.create_time);
    const vc::messages::AnswerQuoting quoted{quoting.prefix, quoting.line_length};
    // A null pointer stands for quoting switched off.
    return vc::messages::AnswerText(from, sent, to, header->Subject.view(), metadata->Text.view(),
                                    quoting.on ? &quoted : nullptr);
}

} // namespace

// What sets the three commands apart, as data, so that OpenAnswer can serve them all along one
// path.
struct CMsgInterface::AnswerKind
{
    // Goes into the fatal error and log lines, so that they name the command the user gave.
    const char* function;
    // Also decides in OpenAnswer which text is built and whether recipients and a reference chain
    // are filled in.
    std::int32_t window_kind;
    // Only a view: the characters must outlive the static kinds that hold it.
    std::string_view subject_prefix;
    // Reply only: to everyone rather than the sender alone.
    bool reply_all;
};

std::string CMsgInterface::QuoteText(std::string_view text, std::string_view prefix,
                                     std::uint32_t line_length)
{
    // The qualified name is needed: a plain QuoteText would find this member again and recurse
    // without end.
    return vc::messages::QuoteText(text, prefix, line_length);
}

// The caller must have fetched info with header and text; AnswerText ends in a fatal error
// otherwise.
std::string CMsgInterface::BuildReplyText(const vellumcrest_object_info& info)
{
    const COptions& options = ports_.central.GetUserOptions();
    return AnswerText(
        ports_.engine, info,
        {options.Items().prefix_reply_lines, options.GetReplyPrefix(), options.Items().quote_line_length});
}

// Has its own switch and prefix but shares the quoted line length with replies, so a change to
// that option affects both. The precondition is that of BuildReplyText.
std::string CMsgInterface::BuildForwardText(const vellumcrest_object_info& info)
{
    const COptions& options = ports_.central.GetUserOptions();
    return AnswerText(ports_.engine, info,
                      {options.Items().prefix_forward_lines, options.GetForwardPrefix(),
                       options.Items().quote_line_length});
}

bool CMsgInterface::ReplyMessage(std::int64_t id, bool reply_all)
{
    static const AnswerKind reply{"CMsgInterface::ReplyMessage", ComposeMsgInfo::kReply,
                                  vc::messages::kReplySubjectPrefix, false};
    static const AnswerKind reply_to_all{"CMsgInterface::ReplyMessage", ComposeMsgInfo::kReply,
                                         vc::messages::kReplySubjectPrefix, true};
    return OpenAnswer(id, reply_all ? reply_to_all : reply);
}

bool CMsgInterface::ForwardMessage(std::int64_t id)
{
    // The last value has no effect for a forward, because OpenAnswer works out recipients only for
    // replies.
    static const AnswerKind forward{"CMsgInterface::ForwardMessage", ComposeMsgInfo::kForward,
                                    vc::messages::kForwardSubjectPrefix, false};
    return OpenAnswer(id, forward);
}

// Reads the message, builds the answer, handles the read mark and receipt, then opens the window.
// True means that something was queued and the pump was started, not that a window opened: an
// answer opened offline returns false.
bool CMsgInterface::OpenAnswer(std::int64_t id, const AnswerKind& kind)
{
    if (id == 0)
        FatalError(__FILE__, kind.function, __LINE__);
    vellumcrest_object_info info;
    {
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.get_object_info(id, kAnswerParts, info)) {
            // The engine no longer delivers this message, so its entry is taken out of the filters
            // before the user is told.
            RemoveFromAllFilters(id);
            Tell(QString::fromLatin1(kGone));
            return false;
        }
    }
    const VellumcrestMessage* header = VouchedMessageHeader(info, kind.function);
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    // A message that arrives without a readable part ends here with a log line, before the text
    // builders could treat the same state as fatal.
    if (header == nullptr || metadata == nullptr) {
        LogMessageFormat("%s: message %lld has no readable header or text", kind.function,
                         static_cast<long long>(id));
        return false;
    }

    const bool forward = kind.window_kind == ComposeMsgInfo::kForward;
    std::string subject = vc::messages::AnswerSubject(header->Subject.view(), kind.subject_prefix);
    std::string text = forward ? BuildForwardText(info) : BuildReplyText(info);
    std::vector<std::string> recipients;
    ObjectIdList chain;
    // A forward leaves both lists empty: the user picks the recipients, and no reference chain is
    // handed on.
    if (!forward) {
        recipients =
            vc::messages::ReplyRecipients(*header, GetCurrentUserName().toStdString(), kind.reply_all);
        AssignWiped(chain, header->ReferenceChain);
        // The answered message goes last, after its own ancestors: a chain of 5, 9 and an id of 12
        // give 5, 9, 12.
        AppendWiped(chain, id);
    }
    ComposeMsgInfo content;
    content.Set(kind.window_kind, subject, id, false, recipients, text, chain);
    // The plain copies are wiped as soon as content is filled. This relies on Set having taken its
    // own copies, and none of these variables may be read afterwards.
    WipePlainText(subject);
    WipePlainText(text);
    for (std::string& name : recipients)
        WipePlainText(name);
    WipeValues(chain);

    // Opening the answer counts as reading the message: before the window
    // opens, so that a receipt question comes first.
    const std::uint32_t owner_id = ports_.central.Pump().NewOwnerID();
    bool queued = false;
    if (IsSessionOnline()) {
        queued = MarkMessageAsRead(id, owner_id);
        // The call stands left of the || so that it runs even when the read mark has already
        // queued something; swapped, the receipt question would be skipped in that case.
        queued = AskAndSendReceipt(id, true, owner_id) || queued;
    }
    CreateNewMessage(content);
    if (!queued)
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}
