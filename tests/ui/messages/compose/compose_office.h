#pragma once
// A small office for the compose tests, as a users snapshot:
//
//   alice  the writer, fully trusted      dave   disabled
//   bob    fully trusted                  erin   no key set
//   carol  untrusted                      frank  key made three years ago
//   bill   indirectly trusted             gail   a null newest key, disabled
//
// Keys expire after 24 months (frank's has). The key sets are public
// copies of one made once per test program.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/test_users.h"

#include <memory>
#include <string>

namespace vc::test::compose_office {

inline constexpr std::int32_t kKeyExpiryMonths = 24;

inline const vellumcrest_user& KeyedTemplate()
{
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

inline vellumcrest_user& AddKeyedUser(vellumcrest_user_info& users, const std::string& name,
                                      std::int32_t trust)
{
    std::unique_ptr<vellumcrest_user> user = KeyedTemplate().clone_public();
    user->set_username(name);
    user->trust_path.level = trust;
    vellumcrest_user& added = *user;
    users.add(std::move(user));
    return added;
}

inline std::unique_ptr<vellumcrest_user_info> OfficeUsers()
{
    auto users = std::make_unique<vellumcrest_user_info>();
    AddKeyedUser(*users, "alice", kTrustFull);
    AddKeyedUser(*users, "bob", kTrustFull);
    AddKeyedUser(*users, "carol", kTrustUntrusted);
    AddKeyedUser(*users, "bill", kTrustIndirect);
    AddKeyedUser(*users, "dave", kTrustFull).set_enabled(false);
    auto erin = make_user("erin");
    erin->trust_path.level = kTrustFull;
    users->add(std::move(erin));
    vellumcrest_user& frank = AddKeyedUser(*users, "frank", kTrustFull);
    frank.get_key_set(frank.get_key_index()).creation_time -= 3 * 366 * 86400LL;
    vellumcrest_user& gail = AddKeyedUser(*users, "gail", kTrustFull);
    gail.get_key_set(gail.get_key_index()).is_set = false;
    gail.set_enabled(false);
    return users;
}

} // namespace vc::test::compose_office
