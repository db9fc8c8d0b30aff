#pragma once
// A table of users standing in for the local database where signature checks
// look signers up: public copies by name, and a count of the lookups so that
// a test can see a check refuse before it fetched anyone. Needs no GoogleTest.
#include "engine/objects/users/vellumcrest_user_source.h"

#include <map>
#include <memory>
#include <string>

namespace vc::test {

class TestUserSource : public vellumcrest_user_source
{
public:
    // Keeps a public copy of the user under its name.
    void add(const vellumcrest_user& user) { users_[user.get_username()] = user.clone_public(); }

    std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name) const override
    {
        ++fetches;
        const auto found = users_.find(name);
        return found == users_.end() ? nullptr : found->second->clone_public();
    }

    mutable int fetches = 0;

private:
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
};

} // namespace vc::test
