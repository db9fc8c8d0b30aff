/*
 * Holds the state of a message being composed, and overwrites the old reference chain and plain
 * fields instead of merely dropping them.
 */
#include "ui/messages/state/compose_msg_info.h"

ComposeMsgInfo& ComposeMsgInfo::operator=(const ComposeMsgInfo& other)
{
    // Self-assignment is skipped, so the chain is never wiped while it is also the source.
    if (this != &other) {
        Kind = other.Kind;
        SourceMessageId = other.SourceMessageId;
        ReceiptRequested = other.ReceiptRequested;
        Recipients = other.Recipients;
        Subject = other.Subject;
        Text = other.Text;
        AssignWiped(ReferenceChain, other.ReferenceChain);
    }
    return *this;
}

ComposeMsgInfo::~ComposeMsgInfo()
{
    WipeValue(Kind);
    WipeValue(SourceMessageId);
    WipeValue(ReceiptRequested);
    WipeValues(ReferenceChain);
}

void ComposeMsgInfo::Set(std::int32_t kind, const std::string& subject, std::int64_t source_message_id,
                         bool receipt_requested, const std::vector<std::string>& recipients,
                         const std::string& text, const ObjectIdList& reference_chain)
{
    Kind = kind;
    Subject.assign(subject);
    SourceMessageId = source_message_id;
    ReceiptRequested = receipt_requested;
    Recipients = WipedTexts(recipients);
    Text.assign(text);
    AssignWiped(ReferenceChain, reference_chain);
}

void ComposeMsgInfo::MarkPossiblySent()
{
    // Marking twice adds the line once. A text shorter than the line is no problem: substr just
    // returns less.
    if (Text.view().substr(0, kPossiblySentLine.size()) == kPossiblySentLine)
        return;
    std::string marked;
    // Reserving the full length, with one byte for the line break, keeps the appends from
    // reallocating and leaving unwiped copies of the text behind.
    marked.reserve(kPossiblySentLine.size() + 1 + Text.size());
    marked.append(kPossiblySentLine).append(1, '\n').append(Text.view());
    Text.assign(marked);
    WipePlainText(marked);
}
