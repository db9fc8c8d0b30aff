/*
 * Turns an object's lock state into three answers, each of which can be true only if the one
 * before it is.
 */
#include "engine/database/changes/vellumcrest_object_lock_ownership.h"

#include "engine/objects/stored/vellumcrest_object.h"

#include <cstdint>

namespace vc::database {

lock_ownership judge_lock(const vellumcrest_object& object, const std::string& current_user_name)
{
    std::string lock_user;
    std::int64_t lock_time = 0;
    std::uint64_t lock_token = 0;
    lock_ownership out;
    out.locked = object.get_lock_state(lock_user, lock_time, lock_token);
    out.by_current_user = out.locked && lock_user == current_user_name;
    // Under the current user's name, token 0 gives true, true, false.
    out.by_this_client = out.by_current_user && lock_token != 0;
    return out;
}

} // namespace vc::database
