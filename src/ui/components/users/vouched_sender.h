#pragma once
// The sender a message header or a chat line names is written by the
// sender's own client, so a modified client can write anyone there; the
// engine vouches only for the user who signed the object or sent the
// notification. Both areas take a payload only when the two agree.
//
// User names are compared exactly: the engine keys its users by the exact
// name, the office refuses a name that differs from a taken one only in
// ASCII case, and the login lowers capitals, so a user has one spelling and
// any other spelling names someone else (or no one).
#include <string>
#include <string_view>

// The claimed sender is the vouched user; never when the engine named no one.
bool IsVouchedSender(std::string_view claimed, std::string_view vouched);

// "<vouched> claims to be <claimed>", both names as a box shows them (control
// characters made visible, cut to a bounded length), for the log line of a
// refused payload.
std::string ClaimedSenderText(std::string_view vouched, std::string_view claimed);
