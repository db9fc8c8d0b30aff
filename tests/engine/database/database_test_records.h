#pragma once
// Helpers for the database tests: a datastore in a fresh folder that takes
// record objects, the three singleton records of a new database, objects with
// chosen unique ids, and index bytes written field by field.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// An open datastore in its own folder; every write runs in its own transaction.
class RecordStore
{
public:
    RecordStore()
    {
        const vc::Status created = store.create((folder / "vellumcrest.dat").string());
        EXPECT_TRUE(created) << created.reason();
    }

    std::uint32_t put(vellumcrest_serialized_object& record,
                      std::uint32_t number = vellumcrest_datastore::kNoRecord)
    {
        ClearBuffer bytes;
        serialize_object_to_array(&record, bytes);
        store.begin_transaction();
        store.write_record(&number, bytes.GetSize(), bytes.GetData());
        store.commit_transaction(nullptr);
        return number;
    }

    // Global values, office data and share groups: records 2, 3 and 4.
    void put_singletons()
    {
        vellumcrest_global_values global_values;
        global_values.database_type = vellumcrest_global_values::kClientDatabaseType;
        global_values.set_username("user");
        global_values.set_officename("office");
        put(global_values);
        vellumcrest_office_data office_data;
        put(office_data);
        vellumcrest_share_groups share_groups;
        put(share_groups);
    }

    TempDir folder;
    vellumcrest_datastore store;
};

// Writes a unique id's fields as given, so that any value can be read back.
class UniqueIdBytes : public vellumcrest_serialized_object
{
public:
    UniqueIdBytes(bool null, const std::vector<std::uint8_t>& value) : null_(null)
    {
        value_.Set(static_cast<std::uint32_t>(value.size()), value.data());
    }
    std::uint32_t get_class_tag() const override { return vellumcrest_object_unique_id::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override
    {
        serializer.bufferize(null_);
        serializer.bufferize(static_cast<vellumcrest_serialized_object&>(value_));
    }

private:
    bool null_;
    ClearBuffer value_;
};

inline void set_unique_id(vellumcrest_object& object, const std::vector<std::uint8_t>& value,
                          bool null = false)
{
    UniqueIdBytes fields(null, value);
    ClearBuffer bytes;
    serialize_object_to_array(&fields, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes, &vellumcrest_engine_serializer::object_builder,
                                vellumcrest_object_unique_id::kClassTag, read);
    object.unique_id().assign(static_cast<const vellumcrest_object_unique_id&>(*read));
}

inline std::unique_ptr<vellumcrest_object> make_object(std::uint64_t id, std::uint32_t type,
                                                       const std::vector<std::uint8_t>& unique_id)
{
    auto object = std::make_unique<vellumcrest_object>();
    object->set_object_id(id);
    object->set_object_type(type);
    object->set_timestamp(100 + id);
    set_unique_id(*object, unique_id, unique_id.empty());
    return object;
}

// An object of any class tag whose fields a function writes: hand-made saved
// forms of other classes.
class RawFields : public vellumcrest_serialized_object
{
public:
    RawFields(std::uint32_t tag, std::function<void(vellumcrest_serializer&)> write)
        : tag_(tag), write_(std::move(write))
    {}
    std::uint32_t get_class_tag() const override { return tag_; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override { write_(serializer); }

private:
    std::uint32_t tag_;
    std::function<void(vellumcrest_serializer&)> write_;
};

} // namespace vc::test
