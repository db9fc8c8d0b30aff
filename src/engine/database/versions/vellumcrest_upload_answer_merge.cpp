/*
 * Forwards to the merge of the target object, supplying the database's users and its current local
 * user. Only the target in memory is changed; checking versions_removed and writing the result are
 * left to the caller.
 */
#include "engine/database/versions/vellumcrest_upload_answer_merge.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/stored/vellumcrest_object.h"

namespace vc::database {

Status merge_upload_answer(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                           vellumcrest_object& target, const vellumcrest_object& answer,
                           bool& versions_removed)
{
    return target.merge_change(crypto, database.users(), &database.fetch_current_local_user(), answer, true,
                               versions_removed);
}

} // namespace vc::database
