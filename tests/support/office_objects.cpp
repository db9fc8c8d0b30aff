/*
 * Makes test objects through the engine's own creation calls and then overwrites the ids and times
 * that a server would assign. Both object makers build a share list, create the object with the
 * front end's header and metadata, and stamp what get_change(0) returns. The maker with a version
 * works on a clone in between, because opening the key changes the object. An engine step that
 * reports failure ends in a runtime_error with its reason.
 */
#include "support/office_objects.h"

#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/share_list_samples.h"
#include "support/test_front_end.h"

#include <stdexcept>

namespace vc::test {

namespace {

// Messages: the test front end gives them no unique id.
constexpr std::uint32_t kMessageType = 2;

} // namespace

std::unique_ptr<vellumcrest_object>
make_office_object(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                   const vellumcrest_user_source& users, const std::vector<std::string>& readers,
                   std::uint64_t object_id, std::uint64_t timestamp, const std::string& text)
{
    // The author is entered first as manager and skipped in the loop, so naming the author among
    // the readers adds no second entry: author alice with readers alice and bob gives alice as
    // manager and bob as author.
    share_entries entries{{author.get_username(), vc::share_permission::kManager}};
    for (const std::string& reader : readers)
        if (reader != author.get_username())
            entries.emplace_back(reader, vc::share_permission::kAuthor);
    front::Header header(text);
    front::Metadata metadata("metadata of " + text);
    vellumcrest_object_unique_id no_unique_id;
    no_unique_id.reset();
    vellumcrest_object made;
    const vc::Status status =
        made.action_create(crypto, author, kOfficeKeyTimestamp, users, make_share_list(entries), kMessageType,
                           &header, &metadata, no_unique_id, kMessageType, nullptr, false);
    if (!status)
        throw std::runtime_error("make_office_object: " + status.reason());
    std::unique_ptr<vellumcrest_object> object = made.get_change(0);
    object->set_object_id(object_id);
    object->set_timestamp(timestamp);
    // The audits take the object's own timestamp, so the two agree whatever time the creation gave
    // them.
    for (const auto& audit : object->audits())
        audit->set_time(static_cast<std::int64_t>(timestamp));
    return object;
}

std::unique_ptr<vellumcrest_object>
make_locked_office_object_with_version(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                                       const vellumcrest_user_source& users,
                                       const std::vector<std::string>& readers, std::uint64_t object_id,
                                       std::uint64_t timestamp, const std::string& text)
{
    share_entries entries{{author.get_username(), vc::share_permission::kManager}};
    for (const std::string& reader : readers)
        if (reader != author.get_username())
            entries.emplace_back(reader, vc::share_permission::kAuthor);
    front::Header header(text);
    front::Metadata metadata("metadata of " + text);
    // For the text "plan" the header is "plan", the metadata "metadata of plan" and this "first
    // version of plan", so a test can tell from the text which part it has read.
    front::VersionMetadata version_metadata("first version of " + text);
    vellumcrest_object_unique_id no_unique_id;
    no_unique_id.reset();
    vellumcrest_object made;
    vc::Status status =
        made.action_create(crypto, author, kOfficeKeyTimestamp, users, make_share_list(entries), kMessageType,
                           &header, &metadata, no_unique_id, kMessageType, nullptr, true);
    // A version needs the object key opened, which drops the key records:
    // they come back from the object as created.
    std::unique_ptr<vellumcrest_object> opened = made.clone();
    std::uint32_t version_id = 0;
    // Each step runs only while the status is good, so the exception below carries the reason of
    // the first failure.
    if (status)
        status = opened->fetch_key(crypto, author, users, made);
    if (status)
        status =
            opened->action_create_version(crypto, author, kMessageType, 0, &version_metadata, version_id);
    if (!status)
        throw std::runtime_error("make_locked_office_object_with_version: " + status.reason());
    // Has to come before get_change(0), so that the change is taken from an object that holds its
    // key records again.
    opened->copy_object_keys(made);
    std::unique_ptr<vellumcrest_object> object = opened->get_change(0);
    object->set_object_id(object_id);
    object->set_timestamp(timestamp);
    for (const auto& audit : object->audits())
        audit->set_time(static_cast<std::int64_t>(timestamp));
    return object;
}

// The text goes in through set_private_data with the owner. The object id, the timestamp and the
// user name are set by hand afterwards, and nothing here checks that such an object exists.
std::unique_ptr<vellumcrest_object_private_data>
make_office_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_user& owner, std::uint64_t object_id,
                         std::uint64_t timestamp, const std::string& text)
{
    auto record = std::make_unique<vellumcrest_object_private_data>();
    front::PrivateData data(text);
    record->set_private_data(crypto, owner, &data);
    record->set_object_id(object_id);
    record->set_timestamp(timestamp);
    record->set_username(owner.get_username());
    return record;
}

} // namespace vc::test
