#pragma once
// Who holds a stored object's lock, as the change builders judge it. A lock
// belongs to this client only when it is under the current user's name and
// the object keeps this client's lock token: the same user working on
// another client holds the lock under the same name, but without a token.
#include <string>

class vellumcrest_object;

namespace vc::database {

struct lock_ownership
{
    bool locked = false;
    // Under the current user's name, whichever client took it.
    bool by_current_user = false;
    // By the current user on this client (a lock token is held).
    bool by_this_client = false;
};

lock_ownership judge_lock(const vellumcrest_object& object, const std::string& current_user_name);

} // namespace vc::database
