#pragma once
// The creation record of a message the system writes on the user's behalf
// (a receipt, a recovery request or notice, the welcome message): the
// common message record (message_creation_entry.h) from the current user to
// the readers, with the subject and the text, no attachments, no reference
// chain and no receipt asked for.
#include "ui/shell/actions/action_payloads.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WipedText;

namespace vc::messages {

// The message's header recipients are the readers.
CreateObjectEntry MakeSystemMessageEntry(const std::vector<std::string>& readers,
                                         const std::string& current_user, std::string_view subject,
                                         const WipedText& text, std::int64_t users_stamp);

} // namespace vc::messages
