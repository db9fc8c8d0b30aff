#pragma once
// The owned payload records an Action carries for the long object requests.
// The engine's parameter records only point at their objects and expect the
// caller to keep them alive until the answer; these records own the objects,
// and the record in flight is what keeps them alive. Parameters() builds the
// engine's view at the moment the request is made.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/protocol/client/vellumcrest_client_object_parameters.h"

#include <cstdint>
#include <memory>

// A per-object private-data change as the documents or messages controller
// builds it; the controller derives its own record from this.
class PrivateDataChange
{
public:
    virtual ~PrivateDataChange() = default;
};

// One new private-data object for one object (type 8).
struct PrivateDataEntry
{
    std::int64_t object_id = 0;
    std::unique_ptr<vellumcrest_serialized_object> private_data;

    vellumcrest_client_set_object_private_data_parameters Parameters() const
    {
        vellumcrest_client_set_object_private_data_parameters parameters;
        parameters.object_id = object_id;
        parameters.private_data = private_data.get();
        return parameters;
    }
};

// One object to create (type 9); the pointer fields of `fields` are ignored,
// the owned objects stand in for them.
struct CreateObjectEntry
{
    vellumcrest_client_create_object_parameters fields;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    std::unique_ptr<vellumcrest_serialized_object> first_version_metadata;
    std::unique_ptr<vellumcrest_serialized_object> private_data;

    vellumcrest_client_create_object_parameters Parameters() const
    {
        vellumcrest_client_create_object_parameters parameters = fields;
        parameters.header = header.get();
        parameters.metadata = metadata.get();
        parameters.first_version_metadata = first_version_metadata.get();
        parameters.private_data = private_data.get();
        return parameters;
    }
};

// One object whose header metadata changes (type 12).
struct MetadataChangeEntry
{
    vellumcrest_client_modify_object_metadata_parameters fields;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    std::unique_ptr<vellumcrest_serialized_object> private_data;

    vellumcrest_client_modify_object_metadata_parameters Parameters() const
    {
        vellumcrest_client_modify_object_metadata_parameters parameters = fields;
        parameters.header = header.get();
        parameters.metadata = metadata.get();
        parameters.private_data = private_data.get();
        return parameters;
    }
};

// One object whose share list changes (type 13).
struct ShareListChangeEntry
{
    vellumcrest_client_modify_object_share_list_parameters fields;
    std::unique_ptr<vellumcrest_serialized_object> private_data;

    vellumcrest_client_modify_object_share_list_parameters Parameters() const
    {
        vellumcrest_client_modify_object_share_list_parameters parameters = fields;
        parameters.private_data = private_data.get();
        return parameters;
    }
};
