#pragma once
// The records the object, version and chat samples carry, for tests that build
// their own messages around them: each call reads a fresh copy.
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"

#include <memory>

namespace vc::test {

// An object shared by its creator with a second user, with versions.
std::unique_ptr<vellumcrest_object> sample_object();
std::unique_ptr<vellumcrest_object_private_data> sample_private_data_record();
// A chat of three users.
std::unique_ptr<vellumcrest_chat_session> sample_chat_session();

} // namespace vc::test
