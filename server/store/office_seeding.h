#pragma once
// Fast filling of a store for benchmarks and large tests: copies of one
// template record under new names or ids, written in one batch.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "server/store/office_store.h"

#include <cstddef>
#include <string>
#include <vector>

class vellumcrest_object;
class vellumcrest_user;

namespace vc::office {

// `count` users named prefix0, prefix1, ...: copies of the template.
vc::Status seed_users(office_store& store, const vellumcrest_user& user_template,
                      const std::string& name_prefix, std::size_t count);
// `count` objects, copies of the template (whose share list decides the
// readers) each with a new id.
vc::Status seed_objects(office_store& store, const vellumcrest_object& object_template, std::size_t count);

} // namespace vc::office
