/*
 * Builds the pieces of an answer to a message: its subject, its recipients and the copied
 * original. The functions share no state; AnswerText alone calls on another unit, QuoteText, and
 * does so when a quoting is given.
 */
#include "ui/messages/controller/reply_text.h"

#include "ui/messages/controller/quote_text.h"
#include "ui/messages/model/vellumcrest_message.h"

#include <algorithm>

namespace vc::messages {

std::string AnswerSubject(std::string_view subject, std::string_view prefix)
{
    // A subject shorter than the prefix simply compares unequal. "Re: Plan" stays as it is, while
    // "RE: Plan" becomes "Re: RE: Plan".
    if (subject.substr(0, prefix.size()) == prefix)
        return std::string(subject);
    std::string answer(prefix);
    answer.append(subject);
    return answer;
}

std::vector<std::string> ReplyRecipients(const VellumcrestMessage& header, std::string_view current_user,
                                         bool reply_all)
{
    const std::string_view sender = header.Sender.view();
    if (!reply_all) {
        if (sender == current_user)
            return {};
        return {std::string(sender)};
    }
    std::vector<std::string> recipients = PlainTexts(header.Recipients);
    if (!header.IsSenderARecipient())
        recipients.emplace_back(sender);
    // With recipients ann and bob, sender cid and current user bob, the result is ann, cid. It can
    // come out empty, when the current user was the sole party.
    const auto own = std::find(recipients.begin(), recipients.end(), current_user);
    if (own != recipients.end())
        recipients.erase(own);
    return recipients;
}

void AppendNamePair(WipingString& out, std::string_view full_name, std::string_view user_name)
{
    out.append(full_name).append(" (").append(user_name).append(")");
}

std::string AnswerText(std::string_view from, std::string_view sent, std::string_view to,
                       std::string_view subject, std::string_view text, const AnswerQuoting* quoting)
{
    WipingString answer("\n\n-----Original Message-----\nFrom: ");
    answer.append(from).append("\nSent: ").append(sent).append("\nTo: ").append(to);
    answer.append("\nSubject: ").append(subject).append("\n\n");
    if (quoting != nullptr) {
        // QuoteText returns an ordinary string, which does not zero itself, so it is wiped by hand
        // once its text is copied.
        std::string quoted = QuoteText(text, quoting->prefix, quoting->line_length);
        answer.append(quoted);
        WipePlainText(quoted);
    } else {
        answer.append(text);
    }
    return std::string(answer);
}

} // namespace vc::messages
