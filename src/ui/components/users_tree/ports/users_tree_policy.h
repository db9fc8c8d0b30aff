#pragma once
// The part of the office security policy the users tree reads: how many
// months a key stays valid (-1: keys never expire). The session answers from
// the policy in force; tests give a value.
#include <cstdint>

class CCentralInterface;

class UsersTreePolicy
{
public:
    virtual ~UsersTreePolicy() = default;
    virtual std::int32_t KeyExpiryMonths() const = 0;
};

// The policy the session holds: the loaded one, else the built-in default.
class SessionUsersTreePolicy : public UsersTreePolicy
{
public:
    explicit SessionUsersTreePolicy(const CCentralInterface& central) : central_(central) {}
    std::int32_t KeyExpiryMonths() const override;

private:
    const CCentralInterface& central_;
};
