#pragma once
// What the user interface sees of one version of an object: copies of its
// values, the authors and times its audits record, and, when the snapshot
// asked for them, its decrypted metadata object (owned here) and copies of
// its two signatures. Asking for an absent part through a getter is a
// program error and fatal; the public fields can be read freely.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_object_version_info
{
public:
    // The datastream size of a new version info, before a version fills it.
    static constexpr std::uint64_t kNoDatastreamSize = ~std::uint64_t{0};

    vellumcrest_object_version_info() = default;
    vellumcrest_object_version_info(const vellumcrest_object_version_info&) = delete;
    vellumcrest_object_version_info& operator=(const vellumcrest_object_version_info&) = delete;
    virtual ~vellumcrest_object_version_info() = default;

    // Fatal when the version info holds no metadata object.
    vellumcrest_serialized_object& get_metadata_object() const;
    // Fatal when the signature is empty (not signed).
    const vellumcrest_digital_signature& get_metadata_signature() const;
    const vellumcrest_digital_signature& get_datastream_signature() const;

    // Of the version's Create Version audit.
    std::string creator_name;
    std::int64_t create_time = 0;
    // Of its Upload Version audit.
    std::int64_t upload_time = 0;
    // Of its newest Modify Version Metadata audit.
    std::string metadata_modifier_name;
    std::int64_t metadata_modify_time = 0;
    std::uint32_t metadata_type = 0;
    std::uint32_t version_id = 0;
    // 0 for a full version.
    std::uint32_t parent_version_id = 0;
    std::uint64_t datastream_size = kNoDatastreamSize;
    // The version's own create time (OLE date).
    double version_time = 0.0;
    bool complete = false;
    std::unique_ptr<vellumcrest_serialized_object> metadata_object;
    vellumcrest_digital_signature metadata_signature;
    vellumcrest_digital_signature datastream_signature;
};
