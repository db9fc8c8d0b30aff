#pragma once
// A table of users with the trust levels a web of trust would have given
// them, standing in for the local database where the object model asks how
// far the local user trusts others. Each snapshot holds public copies, so a
// query may change them freely. Needs no GoogleTest.
#include "engine/objects/users/vellumcrest_trust_source.h"

#include <map>
#include <memory>
#include <string>

namespace vc::test {

class TestTrustSource : public vellumcrest_trust_source
{
public:
    // Keeps a public copy of the user at that trust level (replacing any
    // earlier copy of the name).
    void add(const vellumcrest_user& user, std::int32_t level)
    {
        auto copy = user.clone_public();
        copy->trust_path.reset();
        copy->trust_path.level = level;
        users_[user.get_username()] = std::move(copy);
    }
    void remove(const std::string& name) { users_.erase(name); }

    void get_trust_snapshot(vellumcrest_user_info& snapshot) override
    {
        ++snapshots;
        for (const auto& [name, user] : users_)
            snapshot.add(user->clone_public());
    }

    int snapshots = 0;

private:
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
};

} // namespace vc::test
