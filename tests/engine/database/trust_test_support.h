#pragma once
// Users for the web-of-trust tests: a pool of users with real keys, made once
// per test program (two key sets each, so that a signature can be made with
// an older key), and fresh copies of them that carry only the signatures a
// test case asks for.
#include "engine/objects/users/vellumcrest_user.h"
#include "support/key_session.h"
#include "support/test_users.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vc::test {

// The office's key lifetime in the trust tests, in months: the pool's key
// sets are fresh, a key set made in 2000 has expired.
inline constexpr std::int32_t kTrustKeyLifetime = 12;
inline constexpr std::int64_t kLongAgo = 946684800; // 2000-01-01

class TrustPool
{
public:
    // R is the root; G signs but is never in a snapshot.
    static constexpr const char* kRoot = "R";
    static constexpr const char* kOutsider = "G";

    static TrustPool& get()
    {
        static TrustPool* const pool = new TrustPool;
        return *pool;
    }

    vellumcrest_crypto_manager& crypto() { return session_.crypto; }
    const std::vector<std::string>& names() const { return names_; }
    vellumcrest_user& user(const std::string& name)
    {
        const auto found = users_.find(name);
        if (found == users_.end())
            throw std::runtime_error("no pool user " + name);
        return *found->second;
    }

    // A full copy of the pool user whose key sets carry only their
    // self-signatures.
    std::unique_ptr<vellumcrest_user> fresh_copy(const std::string& name)
    {
        auto copy = user(name).clone();
        for (std::int32_t index = 0; index < copy->get_key_set_count(); ++index) {
            auto& signatures = copy->get_key_set(index).signatures;
            std::vector<std::unique_ptr<vellumcrest_digital_signature>> own;
            for (auto& signature : signatures)
                if (signature->signer_user_name == name)
                    own.push_back(std::move(signature));
            signatures = std::move(own);
        }
        return copy;
    }

private:
    TrustPool()
    {
        names_ = {"P", "Q", "R", "S", "T", "U1", "U2", "U3", "U4", "U5"};
        std::vector<std::string> all = names_;
        all.emplace_back(kOutsider);
        for (const std::string& name : all)
            users_[name] = make_user_with_keys(session_.crypto, name, "trust pass phrase", 2);
    }

    KeySession session_;
    std::vector<std::string> names_;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
};

} // namespace vc::test
