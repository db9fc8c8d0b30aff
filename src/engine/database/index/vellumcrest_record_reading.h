#pragma once
// Reading one datastore record as an object of any engine class. The records
// are files on disk and may be damaged: a record that does not read is a
// refusal (not logged) whose reason carries the serializer's, for the caller
// to log under its own name.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include <cstdint>
#include <memory>

namespace vc::database {

vc::Status read_record_object(vellumcrest_datastore& store, std::uint32_t number,
                              std::unique_ptr<vellumcrest_serialized_object>& out);

} // namespace vc::database
