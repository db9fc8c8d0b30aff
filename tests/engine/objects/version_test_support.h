#pragma once
// Versions as the object model makes them, for the version tests and seeds:
// two users with real keys in one session (ann with two key sets, bob with
// one), an object key in the context of ann's local-database key, and
// versions filled the way the create-version and upload actions fill them.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/versions/vellumcrest_object_version.h"
#include "object_test_support.h"
#include "support/key_session.h"
#include "support/test_users.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vc::test {

// Metadata as an application would store it: any class the object builder
// knows will do.
inline vellumcrest_user_activity version_metadata(const std::string& comment)
{
    vellumcrest_user_activity metadata;
    metadata.username = "ann";
    metadata.status_text = comment;
    return metadata;
}

struct VersionUsers
{
    using symmetric_key = vellumcrest_object_version::symmetric_key;

    VersionUsers() { object_key = new_object_key(); }

    // Another key in the same context, as a re-key makes one.
    symmetric_key new_object_key()
    {
        symmetric_key key;
        crypto.make_symmetric_key(ann->get_local_database_symmetric_key(crypto), key);
        return key;
    }

    // A created and uploaded version: metadata, keys and IV, an upload of
    // `size` bytes, and both signatures by ann. A delta version names its
    // parent, which must be given.
    std::unique_ptr<vellumcrest_object_version> uploaded(std::uint32_t id,
                                                         const vellumcrest_object_version* parent,
                                                         std::int64_t size = 1000, bool complete = true)
    {
        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_metadata_type(7);
        version->set_version_id(id);
        version->set_parent_version_id(parent != nullptr ? parent->get_version_id() : 0);
        auto metadata = version_metadata("version " + std::to_string(id));
        version->set_metadata(crypto, &metadata, object_key);
        version->generate_datastream_key(crypto, object_key);
        version->set_datastream_iv(ClearBuffer(16, "IV of version id"));
        version->set_datastream_offset(
            parent != nullptr ? parent->get_datastream_offset() + parent->get_datastream_size() : 0);
        version->set_datastream_size(size);
        version->set_synchronized_datastream_size(size);
        version->set_create_time(45000.5 + id);
        version->set_complete(complete);
        version->sign_metadata(crypto, *ann);
        if (complete) {
            version->set_datastream_check_a(ClearBuffer(("check A " + std::to_string(id)).c_str()));
            version->set_datastream_check_b(ClearBuffer(("check B " + std::to_string(id)).c_str()));
            version->sign_datastream(crypto, parent, *ann);
        }
        return version;
    }

    std::unique_ptr<vellumcrest_serialized_object>
    metadata_of(const vellumcrest_object_version& version, const symmetric_key& key,
                std::uint32_t tag = vellumcrest_user_activity::kClassTag)
    {
        return version.get_metadata(crypto, key, &vellumcrest_engine_serializer::object_builder, tag);
    }

    KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> ann = make_user_with_keys(crypto, "ann", "ann's pass phrase", 2);
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(crypto, "bob", "bob's pass phrase");
    symmetric_key object_key;
};

} // namespace vc::test
