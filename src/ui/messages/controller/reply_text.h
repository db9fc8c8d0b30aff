#pragma once
// The pieces of a reply or forward that depend only on the message: its
// subject with the answer's prefix, the recipients of a reply, and the
// header block above the original text.
#include <string>
#include <string_view>
#include <vector>

class VellumcrestMessage;

namespace vc::messages {

inline constexpr std::string_view kReplySubjectPrefix = "Re: ";
inline constexpr std::string_view kForwardSubjectPrefix = "Fwd: ";

// The subject unchanged when it starts with the prefix exactly (letter case
// included), otherwise the prefix followed by the subject.
std::string AnswerSubject(std::string_view subject, std::string_view prefix);

// Reply to all: the recipients in their order, the sender appended when not
// among them, then the first entry equal to the current user removed.
// Reply to the sender: the sender, or nobody when that is the current user.
std::vector<std::string> ReplyRecipients(const VellumcrestMessage& header, std::string_view current_user,
                                         bool reply_all);

// "Full Name (user)"; the full name empty when unknown.
std::string NamePair(std::string_view full_name, std::string_view user_name);

// The block between the reply's own text and the original text.
std::string OriginalMessageBlock(std::string_view from, std::string_view sent, std::string_view to,
                                 std::string_view subject);

} // namespace vc::messages
