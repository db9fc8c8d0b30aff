#include "engine/protocol/messages/vellumcrest_messages_users.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

void msg_sr_get_user_key_recovery_material::bufferize_response_fields(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing()) {
        // The reader decides by success alone whether a user follows.
        if (success != (user != nullptr))
            VC_FATAL("msg_sr_get_user_key_recovery_material::bufferize");
    } else {
        user.reset();
    }
    if (success)
        msg_fields::owned(serializer, user);
}
