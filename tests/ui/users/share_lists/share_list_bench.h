#pragma once
// The bench of the share-list dialogs: the security session over a fake
// engine in an offline session, the pop-up registry, the modal script, the
// scripted prompter, and a small office:
//
//   alice  the current user, fully trusted        dave   disabled
//   bob    fully trusted, in section "Sales"      erin   no key
//   carol  untrusted                              frank  key made three years ago
//
// and its share groups "board" (bob Author, carol Reader), "ghosts" (dave,
// erin and zed, whom the office does not know) and "mixed" (bob, carol,
// frank and judy, a user with a word that is none of the levels). The
// policy's keys never expire until a test says so; the set is signed by alice.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/shell/fake_platform.h"
#include "support/test_users.h"
#include "support/ui/security_dialogs_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/office_options.h"

#include <QLabel>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

inline constexpr std::int32_t kReaderWord = 1;
inline constexpr std::int32_t kAuthorWord = 499;
inline constexpr std::int32_t kManagerWord = 4095;
inline constexpr std::int32_t kOddWord = 3;

inline const vellumcrest_user& KeyedShareListTemplate()
{
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

inline vellumcrest_object_share_list
ShareListOf(const std::vector<std::pair<std::string, std::int32_t>>& entries)
{
    vellumcrest_object_share_list list;
    for (const auto& [name, word] : entries)
        list.set_share(name, word);
    return list;
}

inline std::vector<std::pair<std::string, std::int32_t>> EntriesOf(const vellumcrest_object_share_list& list)
{
    std::vector<std::pair<std::string, std::int32_t>> entries;
    std::string name;
    std::int32_t word = 0;
    for (int index = list.get_first_share(); index != -1;) {
        list.get_next_share(index, name, word);
        entries.emplace_back(name, word);
    }
    return entries;
}

struct ShareListBench : SecurityDialogsBench<>
{
    ShareListBench()
    {
        session.policy.KeyExpiryMonths = -1;
        AddUser("alice", kTrustFull);
        AddUser("bob", kTrustFull).set_section_path({"Sales"});
        AddUser("carol", kTrustUntrusted);
        AddUser("dave", kTrustFull).set_enabled(false);
        auto erin = make_user("erin");
        erin->trust_path.level = kTrustFull;
        users.add(std::move(erin));
        vellumcrest_user& frank = AddUser("frank", kTrustFull);
        frank.get_key_set(frank.get_key_index()).creation_time -= 3 * 366 * 86400LL;
        AddUser("judy", kTrustIndirect);

        AddGroup("board", {{"bob", kAuthorWord}, {"carol", kReaderWord}});
        AddGroup("ghosts", {{"dave", kReaderWord}, {"erin", kAuthorWord}, {"zed", kManagerWord}});
        AddGroup("mixed",
                 {{"bob", kManagerWord}, {"carol", kReaderWord}, {"frank", kAuthorWord}, {"judy", kOddWord}});
        groups.set_valid(true);
    }

    vellumcrest_user& AddUser(const std::string& name, std::int32_t trust)
    {
        std::unique_ptr<vellumcrest_user> user = KeyedShareListTemplate().clone_public();
        user->set_username(name);
        user->set_full_name(name + " full");
        user->trust_path.level = trust;
        vellumcrest_user& added = *user;
        users.add(std::move(user));
        return added;
    }

    void AddGroup(const std::string& name, const std::vector<std::pair<std::string, std::int32_t>>& members)
    {
        auto group = std::make_unique<vellumcrest_share_group>();
        group->set_name(name);
        group->set_covered(false);
        group->get_members() = ShareListOf(members);
        group->get_signature().signer_user_name = "alice";
        group->get_signature().key_index = 0;
        groups.add_share_group(std::move(group));
    }

    vellumcrest_user_info users;
    vellumcrest_share_groups groups;
};

inline QString LabelText(const QWidget* window, int id)
{
    const auto* label = qobject_cast<const QLabel*>(FindControl(window, id));
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(id);
}

} // namespace vc::test
