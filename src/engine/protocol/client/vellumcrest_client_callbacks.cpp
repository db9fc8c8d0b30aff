/*
 * Reduces the set of registered callbacks to one number that names the first gap, so that a caller
 * can refuse an incomplete registration and say which entry is at fault.
 */
#include "engine/protocol/client/vellumcrest_client_callbacks.h"

int vellumcrest_client_callbacks::first_missing_required() const
{
    // The order must follow the numbers in the header, and the constant in place 14 keeps the
    // later entries aligned: with only unique_id unset, set[14] is false and the result is 15.
    const bool set[] = {object_builder != nullptr,
                        header_class != nullptr,
                        metadata_class != nullptr,
                        version_metadata_class != nullptr,
                        private_data_class != nullptr,
                        user_options_class != nullptr,
                        office_options_class != nullptr,
                        persistent_state_class != nullptr,
                        chat_message_class != nullptr,
                        default_private_data != nullptr,
                        default_user_options != nullptr,
                        default_office_options != nullptr,
                        default_persistent_state != nullptr,
                        true /* key expiry is optional */,
                        unique_id != nullptr,
                        user_manager_log != nullptr,
                        transfer_tuning != nullptr,
                        notification != nullptr,
                        session_end != nullptr};
    // The bound must equal the array's length: a larger one reads past its end, a smaller one
    // leaves the last callbacks unchecked.
    for (int i = 0; i < 19; ++i) {
        if (!set[i])
            return i + 1;
    }
    return 0;
}
