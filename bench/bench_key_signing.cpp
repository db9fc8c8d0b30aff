// One key signature in an office of 1,000 users (20 sections of 50 users),
// as the Key Signing dialog makes it, beside one plain fill of its users
// tree over the same snapshot:
//   sign       the signed-in user's signature on another user's newest key
//              set (the engine's object code), stored in the signature list
//   trust      the trust calculation over the snapshot (the engine's walk,
//              as a preview without checks)
//   refresh    RefreshUserItems from the root
//   fill       FillTree of a fresh tree (the reference)
// The root has signed every second user with transitive trust before, so
// the walk reaches half the office. Prints milliseconds (best of five) and the ratio of the
// whole signature to the fill; the goal is within the time of the fill.
#include "engine/database/trust/vellumcrest_trust_walk.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/components/ports/beeper.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_flow.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using vc::test::ratio;

constexpr int kSections = 20;
constexpr int kUsersPerSection = 50;
constexpr int kUsers = kSections * kUsersPerSection;
constexpr int kRounds = 5;

class BenchKeyPolicy : public UsersTreePolicy
{
public:
    std::int32_t KeyExpiryMonths() const override { return -1; }
};

class QuietPrompter : public Prompter
{
public:
    PromptAnswer Prompt(QWidget*, const QString&, const QString&, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Ok;
    }
};

class QuietBeeper : public Beeper
{
public:
    void Beep() override {}
};

class NoWaitShown : public WaitIndicator
{
public:
    void BeginWait() override {}
    void EndWait() override {}
};

vc::test::KeySession& Keys()
{
    static vc::test::KeySession session;
    return session;
}

std::string UserName(int i)
{
    return "user" + std::to_string(i);
}

// The root ("user0") with its private keys, and the snapshot of everyone.
struct Office
{
    std::unique_ptr<vellumcrest_user> root;
    std::unique_ptr<vellumcrest_user_info> users = std::make_unique<vellumcrest_user_info>();
};

Office MakeOffice()
{
    Office office;
    vellumcrest_crypto_manager& crypto = Keys().crypto;
    office.root = vc::test::make_user_with_keys(crypto, UserName(0), vc::test::kSeedPassphrase);
    const auto keyed = vc::test::make_user_with_keys(crypto, "template", vc::test::kSeedPassphrase);
    office.users->add(office.root->clone());
    for (int i = 1; i < kUsers; ++i) {
        auto user = keyed->clone_public();
        user->set_username(UserName(i));
        user->set_full_name("Full Name " + std::to_string(i));
        user->set_section_path({"Section " + std::to_string(i % kSections)});
        office.users->add(std::move(user));
    }
    for (int i = 1; i < kUsers; i += 2)
        static_cast<void>(
            office.root->sign_user_key_set(*office.users->lookup(UserName(i), true), crypto, true));
    return office;
}

struct Figures
{
    double sign = 1e9;
    double trust = 1e9;
    double refresh = 1e9;
    double fill = 1e9;
};

Figures Measure(Office& office)
{
    BenchKeyPolicy policy;
    NoUsersTreeDialogs dialogs;
    QuietPrompter prompter;
    QuietBeeper beeper;
    NoWaitShown wait;
    const UsersTreeServices services{policy, dialogs, prompter, beeper, wait};
    vellumcrest_crypto_manager& crypto = Keys().crypto;
    Figures best;
    vc::shell::KeySignatures signatures;
    for (int round = 0; round < kRounds; ++round) {
        QWidget owner;
        auto* tree = new CUsersTreeCtrl(office.users.get(), "Bench", services);
        tree->SetNoPermissionColumn(true);
        tree->SetNoStateImages(true);
        tree->Create(WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, QRect(0, 0, 500, 400),
                     &owner, 1042);
        tree->Initialize(false, false);
        vc::test::Stopwatch watch;
        tree->FillTree(QString::fromStdString(UserName(0)));
        best.fill = std::min(best.fill, watch.seconds());

        vellumcrest_user& signed_user = *office.users->lookup(UserName(kUsers - 1 - round), true);
        watch.restart();
        auto signature = std::make_unique<vellumcrest_user_key_signature>();
        signature->username = signed_user.get_username();
        signature->key_index = signed_user.get_key_index();
        signature->signature = *office.root->sign_user_key_set(signed_user, crypto, false);
        vc::security::StoreKeySignature(signatures, std::move(signature));
        best.sign = std::min(best.sign, watch.seconds());
        watch.restart();
        const vc::Status walked = vc::database::walk_web_of_trust(UserName(0), *office.users, -1, nullptr);
        best.trust = std::min(best.trust, watch.seconds());
        watch.restart();
        tree->RefreshUserItems(nullptr);
        best.refresh = std::min(best.refresh, watch.seconds());
        if (!walked || signed_user.trust_path.level != kTrustFull)
            std::printf("unexpected trust of %s\n", signed_user.get_username().c_str());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vc::test::Stopwatch made;
    Office office = MakeOffice();
    std::printf("office made in %.0f ms\n", made.milliseconds());
    const Figures ours = Measure(office);
    const double signature = ours.sign + ours.trust + ours.refresh;
    std::printf("key signing, %d users in %d sections (best of %d)\n", kUsers, kSections, kRounds);
    std::printf("    sign        %9.2f ms\n", ours.sign * 1000);
    std::printf("    trust       %9.2f ms\n", ours.trust * 1000);
    std::printf("    refresh     %9.2f ms\n", ours.refresh * 1000);
    std::printf("    signature   %9.2f ms   fill %9.2f ms   ratio %5.2f (goal: at most 1)\n",
                signature * 1000, ours.fill * 1000, ratio(signature, ours.fill));
    return 0;
}
