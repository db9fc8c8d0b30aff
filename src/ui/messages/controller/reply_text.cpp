#include "ui/messages/controller/reply_text.h"

#include "ui/messages/model/vellumcrest_message.h"

#include <algorithm>

namespace vc::messages {

std::string AnswerSubject(std::string_view subject, std::string_view prefix)
{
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
    const auto own = std::find(recipients.begin(), recipients.end(), current_user);
    if (own != recipients.end())
        recipients.erase(own);
    return recipients;
}

std::string NamePair(std::string_view full_name, std::string_view user_name)
{
    std::string pair(full_name);
    pair.append(" (");
    pair.append(user_name);
    pair.push_back(')');
    return pair;
}

std::string OriginalMessageBlock(std::string_view from, std::string_view sent, std::string_view to,
                                 std::string_view subject)
{
    std::string block = "\n\n-----Original Message-----\nFrom: ";
    block.append(from);
    block.append("\nSent: ");
    block.append(sent);
    block.append("\nTo: ");
    block.append(to);
    block.append("\nSubject: ");
    block.append(subject);
    block.append("\n\n");
    return block;
}

} // namespace vc::messages
