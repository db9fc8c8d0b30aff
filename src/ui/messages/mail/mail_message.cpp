/*
 * Collects a message's recipients and writes its header and body text into two strings that the
 * caller reads afterwards. Recipients are sorted by kind into three lists, of which header
 * building reads only To and Cc. The build steps append to the header, so it has to be reset
 * before a message is formatted again.
 */
#include "ui/messages/mail/mail_message.h"

#include "ui/messages/mail/header_text.h"

namespace vc::mail {

bool CMailMessage::AddRecipient(const std::string& address, const std::string& name, int kind)
{
    switch (kind) {
    case kTo:
        to_.push_back({address, name});
        break;
    case kCc:
        cc_.push_back({address, name});
        break;
    case kBcc:
        bcc_.push_back({address, name});
        break;
    default:
        break;
    }
    return true;
}

bool CMailMessage::AddRecipientList(const std::string& list, int kind)
{
    std::size_t start = 0;
    for (;;) {
        // Clipping the "not found" result to the size lets the last entry take the same path as
        // the others. "a@x;B <b@y>" gives a@x without a name, then b@y named "B ". An empty list
        // or a trailing ';' adds a recipient with an empty address, which RecipientLine skips.
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string entry = list.substr(start, end - start);
        const std::size_t open = entry.find('<');
        if (!entry.empty() && open != std::string::npos) {
            const std::size_t close = entry.find('>');
            if (close == std::string::npos || close < open)
                return false;
            AddRecipient(entry.substr(open + 1, close - open - 1), entry.substr(0, open), kind);
        } else {
            AddRecipient(entry, std::string(), kind);
        }
        if (end == list.size())
            return true;
        start = end + 1;
    }
}

const std::vector<CMailMessage::CRecipient>& CMailMessage::GetRecipients(int kind) const
{
    // Static because a reference is returned, which must outlive the call.
    static const std::vector<CRecipient> kNone;
    switch (kind) {
    case kTo:
        return to_;
    case kCc:
        return cc_;
    case kBcc:
        return bcc_;
    default:
        return kNone;
    }
}

void CMailMessage::SetSender(std::string address, std::string name)
{
    from_address_ = std::move(address);
    from_name_ = std::move(name);
}

void CMailMessage::ResetHeader()
{
    header_.clear();
}

void CMailMessage::AppendHeaderLine(const std::string& line)
{
    header_ += line;
    header_ += "\r\n";
}

void CMailMessage::CloseHeader()
{
    // The line before already ended in CR LF, so this one makes the empty line that separates
    // header from body.
    header_ += "\r\n";
}

std::string CMailMessage::RecipientLine(const char* field, const std::vector<CRecipient>& recipients) const
{
    std::string line = field;
    bool first = true;
    for (const CRecipient& recipient : recipients) {
        // An empty entry of a list names nobody; "<>" is no mailbox.
        if (recipient.address.empty())
            continue;
        // The comma depends on entries written, not on position, so a skipped first entry leaves
        // no leading comma.
        if (!first)
            line += ',';
        first = false;
        line += ListDisplayName(recipient.name);
        line += '<';
        line += recipient.address;
        line += '>';
    }
    return line;
}

std::string CMailMessage::DateLine()
{
    const MailTime now = clock_->Now();
    // The stored date and the printed one come from a single clock reading, so they cannot differ
    // by a second.
    date_ = now.seconds;
    return "Date: " + FormatMailDate(now);
}

void CMailMessage::BuildHeader()
{
    AppendHeaderLine("From: " + QuotedDisplayName(from_name_) + " <" + from_address_ + ">");
    AppendHeaderLine(RecipientLine("To: ", to_));
    AppendHeaderLine(RecipientLine("Cc: ", cc_));
    AppendHeaderLine(DateLine());
    AppendHeaderLine("Subject: " + SubjectText(subject_));
    AppendHeaderLine("X-Mailer: " + mailer_);
}

void CMailMessage::BuildBody()
{
    // An empty body becomes a single CR LF; a second call adds nothing.
    if (!body_.ends_with("\r\n"))
        body_ += "\r\n";
}

} // namespace vc::mail
