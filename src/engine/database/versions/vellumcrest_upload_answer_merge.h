#pragma once
// Merges the server's answer to a chunk this client uploaded into a clone of
// the stored object, keeping the synchronized sizes the answer carries (the
// local datastream file already holds those bytes). versions_removed tells
// whether the answer took versions away.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

class vellumcrest_crypto_manager;
class vellumcrest_database;
class vellumcrest_object;

namespace vc::database {

Status merge_upload_answer(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                           vellumcrest_object& target, const vellumcrest_object& answer,
                           bool& versions_removed);

} // namespace vc::database
