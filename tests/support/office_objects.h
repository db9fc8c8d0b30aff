#pragma once
// Objects as an office member made them and a stand-in server stamped them,
// for the client engine's synchronisation tests, the end-to-end tests and
// the benchmarks: a message with the test front end's header and metadata
// classes, shared with readers, and a reader's private data on it. Needs no
// GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// Key sets of office users are stamped before this time; objects are made
// at it and stamped later.
inline constexpr std::int64_t kOfficeKeysStamped = 1000;
inline constexpr std::int64_t kOfficeKeyTimestamp = 2000;

// The author manages the object, every reader may author it. The object
// comes whole, as the server sends an object the client does not hold,
// with the id and with timestamp and audit times set to the timestamp.
// Throws when the author cannot make it.
std::unique_ptr<vellumcrest_object>
make_office_object(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                   const vellumcrest_user_source& users, const std::vector<std::string>& readers,
                   std::uint64_t object_id, std::uint64_t timestamp, const std::string& text);

// The same object locked by the author's client (its lock token kept, as
// the author's own copy holds it) with a first version created and not yet
// uploaded: what an author's engine uploads next.
std::unique_ptr<vellumcrest_object>
make_locked_office_object_with_version(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                                       const vellumcrest_user_source& users,
                                       const std::vector<std::string>& readers, std::uint64_t object_id,
                                       std::uint64_t timestamp, const std::string& text);

// The owner's private data (the front end's private-data class) on the object.
std::unique_ptr<vellumcrest_object_private_data>
make_office_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_user& owner, std::uint64_t object_id,
                         std::uint64_t timestamp, const std::string& text);

} // namespace vc::test
