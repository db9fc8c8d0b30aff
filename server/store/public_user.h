#pragma once
// The form in which a user's record reaches other users: names, contact
// data, flags, sections, timestamp, security level and key sets, without
// the hashed pass phrase, pass-phrase key and history, master keys and
// private data.
#include <memory>

class vellumcrest_user;

namespace vc::office {

std::unique_ptr<vellumcrest_user> public_user(const vellumcrest_user& user);

} // namespace vc::office
