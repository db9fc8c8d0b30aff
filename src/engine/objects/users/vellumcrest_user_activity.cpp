/*
 * Passes a presence record's fields to the serializer in a fixed order, which is the record's
 * layout.
 */
#include "engine/objects/users/vellumcrest_user_activity.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

void vellumcrest_user_activity::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(username);
    serializer.bufferize_raw64(last_login);
    serializer.bufferize_raw64(last_activity);
    serializer.bufferize_raw64(last_logout);
    serializer.bufferize(server_text);
    serializer.bufferize(server_number);
    serializer.bufferize(status_text);
    serializer.bufferize(online);
}

std::unique_ptr<vellumcrest_user_activity> vellumcrest_user_activity::clone() const
{
    // The defaulted copy constructor does the work, so a new field is cloned without a change
    // here.
    return std::make_unique<vellumcrest_user_activity>(*this);
}
