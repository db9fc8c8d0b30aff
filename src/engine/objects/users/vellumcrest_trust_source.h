#pragma once
// Where the object model finds how far the local user trusts other users: the
// local database, whose web of trust keeps a trust path per user, in the
// program; a table of users in tests. The snapshot is what the last trust
// calculation saw: each user's key sets (so its newest key index) and its
// trust path. Users the source does not hold are simply absent, and the trust
// queries of the snapshot count them as Untrusted.
#include "engine/objects/users/vellumcrest_user_info.h"

class vellumcrest_trust_source
{
public:
    virtual ~vellumcrest_trust_source() = default;

    // Adds a public copy of every local user, with its trust path, to the
    // snapshot (which the caller passes in empty).
    virtual void get_trust_snapshot(vellumcrest_user_info& snapshot) = 0;
};
