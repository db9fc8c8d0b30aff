#pragma once
// The pieces of a reply or forward that depend only on the message: its
// subject with the answer's prefix, the recipients of a reply, and the
// original message below the answer's own text. The original is another
// user's words: it is built where no block it outgrows is freed unzeroed.
#include "ui/documents/model/wiped_text.h"

#include <cstdint>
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

// Appends "Full Name (user)"; the full name empty when unknown.
void AppendNamePair(WipingString& out, std::string_view full_name, std::string_view user_name);

// The original message as an answer shows it: its header block (from, sent,
// to and subject, one a line), then its text, quoted line by line when a
// quoting is given.
struct AnswerQuoting
{
    std::string_view prefix;
    std::uint32_t line_length = 0;
};
std::string AnswerText(std::string_view from, std::string_view sent, std::string_view to,
                       std::string_view subject, std::string_view text, const AnswerQuoting* quoting);

} // namespace vc::messages
