#pragma once
// Stored objects for the tests and the object fuzz target: audits and
// versions given by the few values the object's queries read, an object
// holding them, and an object key kept as the local database keeps it.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace vc::test {

struct AuditSpec
{
    vellumcrest_audit_action action;
    const char* user = "ann";
    std::int32_t version_id = vellumcrest_object_audit::kNoVersion;
    std::int64_t time = 0;
};

struct VersionSpec
{
    std::uint32_t id;
    std::uint32_t parent = 0;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::int64_t synchronized = 0;
    bool complete = true;
};

inline std::unique_ptr<vellumcrest_object_version> make_version(const VersionSpec& spec)
{
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(spec.id);
    version->set_parent_version_id(spec.parent);
    version->set_datastream_offset(spec.offset);
    version->set_datastream_size(spec.size);
    version->set_synchronized_datastream_size(spec.synchronized);
    version->set_complete(spec.complete);
    version->set_create_time(45000.0 + spec.id);
    return version;
}

// Audits numbered from 1 in the given order; the next audit sequence and the
// next version id follow on.
inline void add_audits(vellumcrest_object& object, std::initializer_list<AuditSpec> audits)
{
    for (const AuditSpec& spec : audits) {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(spec.action, spec.user, spec.version_id, object.get_next_audit_sequence());
        audit->set_time(spec.time);
        object.audits().push_back(std::move(audit));
        object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    }
}

inline void add_versions(vellumcrest_object& object, std::initializer_list<VersionSpec> versions)
{
    for (const VersionSpec& spec : versions) {
        object.versions().push_back(make_version(spec));
        object.set_next_version_id(spec.id + 1);
    }
}

inline std::unique_ptr<vellumcrest_object> make_object(std::initializer_list<AuditSpec> audits,
                                                       std::initializer_list<VersionSpec> versions = {})
{
    auto object = std::make_unique<vellumcrest_object>();
    add_audits(*object, audits);
    add_versions(*object, versions);
    return object;
}

// A new object key in the context of the user's local-database key of the
// key index, kept in the object wrapped under that key as the local database
// keeps it.
inline vellumcrest_object::symmetric_key give_local_object_key(vellumcrest_crypto_manager& crypto,
                                                               vellumcrest_user& user,
                                                               vellumcrest_object& object,
                                                               std::int32_t key_index)
{
    const auto& local_key = user.get_local_database_symmetric_key(crypto, key_index);
    vellumcrest_object::symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object.local_object_key());
    object.set_local_key_index(key_index);
    return object_key;
}

} // namespace vc::test
