#pragma once
// The lock and version summary of a stored object read straight from its
// record's bytes. A list of thousands of documents asks for these together,
// and deserializing each whole record (its keys, signatures, encrypted header
// and metadata, share lists, every audit and version as objects of their own)
// cost many times what the summary needs. The reader steps over everything
// else by the stored lengths, copying and allocating nothing per record.
//
// It follows vellumcrest_object's stored layout field for field and accepts
// exactly the records the full read accepts (the same envelope, checksum,
// class tags and versions, lengths and limits, no missing element); what it
// answers of a record is what get_info with kLock and kVersionSummary
// answers of the object the full read makes of it.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct vellumcrest_object_summary;

class vellumcrest_object_summary_reader
{
public:
    // Reads the record's bytes (which must stay valid until summarise has
    // run). A refusal, not logged, says why the record does not read.
    vc::Status read(const std::uint8_t* data, std::uint32_t size);
    // The summary of the record last read. Refused, and logged under the
    // function's name, when the record lacks what the summary needs: a
    // Create Version audit for its newest complete version.
    vc::Status summarise(const char* function, vellumcrest_object_summary& out) const;
    // The key of the record last read.
    std::uint64_t object_id() const { return object_id_; }
    std::uint32_t object_type() const { return object_type_; }

private:
    struct audit_entry
    {
        std::string_view user_name;
        std::uint32_t action_code = 0;
        std::int64_t time = 0;
        std::int32_t version_id = 0;
    };
    struct version_entry
    {
        std::uint32_t version_id = 0;
        std::int64_t datastream_size = 0;
        std::int64_t synchronized_datastream_size = 0;
        double create_time = 0.0;
        bool complete = false;
    };
    class cursor;

    void read_object(cursor& in);

    std::uint32_t object_type_ = 0;
    std::uint64_t object_id_ = 0;
    std::uint64_t timestamp_ = 0;
    std::uint64_t lock_token_ = 0;
    // Kept from record to record, so that reading many allocates once.
    std::vector<audit_entry> audits_;
    std::vector<version_entry> versions_;
};
