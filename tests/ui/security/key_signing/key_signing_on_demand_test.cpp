// Key signing on demand: OK once no untrusted user is left, removal only
// where the caller allows it and only of untrusted users, removed users
// staying out of the refilled tree, the hand-over on OK and Ignore and the
// discard on Cancel, and share lists naming users the snapshot lacks.
#include "key_signing_bench.h"

#include "ui/security/key_signing/key_signing_on_demand_dialog.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <functional>

namespace vc::test {
namespace key_signing_on_demand_test {

using vc::security::CKeySigningOnDemandDialog;
using vc::security::kIdRemoveAllUntrusted;
using vc::security::kIdRemoveUntrusted;
using vc::security::kIdSignKey;

// Drives the dialog that settles untrusted users in a share list, again by a script queued before
// DoModal. The dialog shows the untrusted users of the list, who can be signed or, if the caller
// allows it, removed. It keeps its signatures and removals to itself and hands them to the
// caller's two lists on OK or a confirmed Ignore, so the tests compare those lists after the run
// with what the dialog showed during it. The trust in the bench's snapshot changes as soon as a
// user is signed.
const QString kUntrustedTitle = QStringLiteral("Vellumcrest - Untrusted Users");

// The names are not checked against the bench's users, which lets a test share with "zed", whom
// the snapshot lacks.
vellumcrest_object_share_list FullShares(const std::vector<std::string>& names)
{
    vellumcrest_object_share_list list;
    for (const std::string& name : names)
        list.set_full_share(name);
    return list;
}

// Reads the names in the list's own order. The loop has no step of its own: get_next_share moves
// the index on and sets it to -1 after the last share, so an empty list gives no names. The share
// word has to be received but is not used.
std::vector<std::string> NamesOf(const vellumcrest_object_share_list& list)
{
    std::vector<std::string> names;
    std::string name;
    std::int32_t word = 0;
    for (int index = list.get_first_share(); index != -1;) {
        list.get_next_share(index, name, word);
        names.push_back(name);
    }
    return names;
}

struct OnDemandRun
{
    int result = 0;
    vc::shell::KeySignatures signatures;
};

// Runs the dialog over the share list, acting in it, then pressing the
// button given (none: the action ends the dialog itself).
int RunOnDemand(KeySigningBench& b, vellumcrest_object_share_list& list, bool removal_allowed,
                vc::shell::KeySignatures& signatures,
                const std::function<void(CKeySigningOnDemandDialog&)>& act, const QString& end_button,
                const std::function<void()>& nested = {})
{
    // The list and the signatures are the caller's objects. They stay as they were until the
    // dialog ends with its work accepted, so the tests inspect them after this function returns.
    CKeySigningOnDemandDialog dialog(b.session, b.users, removal_allowed, list, signatures, nullptr);
    b.modal.Expect(kUntrustedTitle).Run([&](QWidget*) { act(dialog); });
    // An empty name queues no press; the action then has to end the dialog itself.
    if (!end_button.isEmpty())
        b.modal.Press(end_button);
    // The windows the action opens come after the dialog's own step.
    if (nested)
        nested();
    return dialog.DoModal();
}

// The user has to be in the tree to be selected, and at opening the tree holds only untrusted
// users of the share list.
void SignSelected(CKeySigningOnDemandDialog& dialog, const std::string& name)
{
    SelectUser(dialog.Tree(), name);
    ButtonOf(&dialog, kIdSignKey)->click();
}

// The id has to name a button of this dialog, as the result of the lookup is used without a check.
bool Enabled(const QWidget* dialog, int id)
{
    return ButtonOf(dialog, id)->isEnabled();
}

// Of the three shares alice is left out as trusted, so bob is the first user and the selected one.
// The list opens flat although carol's section would allow a tree.
TEST(KeySigningOnDemandDialog, OpensFlatOnTheFirstUntrustedUserWithTheWarning)
{
    KeySigningBench b;
    // Without a section the flat list box would be disabled, so this is what makes flat_enabled
    // meaningful.
    b.users.lookup("carol", true)->set_section_path({"Sales"});
    auto list = FullShares({"alice", "bob", "carol"});
    vc::shell::KeySignatures signatures;
    std::vector<std::string> shown;
    std::string selected;
    bool flat = false, flat_enabled = false;
    RunOnDemand(
        b, list, true, signatures,
        [&](CKeySigningOnDemandDialog& dialog) {
            shown = ShownUsers(dialog.Tree());
            const vellumcrest_user* current = dialog.Tree().UserOf(dialog.Tree().GetCurrentItem());
            selected = current != nullptr ? current->get_username() : "";
            flat = ButtonOf(&dialog, vc::security::kIdKeySigningFlatList)->isChecked();
            flat_enabled = Enabled(&dialog, vc::security::kIdKeySigningFlatList);
        },
        QStringLiteral("Cancel"));
    EXPECT_EQ(shown, (std::vector<std::string>{"bob", "carol"})) << "alice trusts her own key";
    EXPECT_EQ(selected, "bob");
    EXPECT_TRUE(flat);
    EXPECT_TRUE(flat_enabled);
    EXPECT_EQ(b.session.warnings, std::vector<int>{11});
}

// Carol is signed in each case and only the rest of the list differs. With alice nothing untrusted
// remains and OK is enabled; with bob one user remains; "zed" has no record that could become
// trusted, so that name keeps OK disabled.
TEST(KeySigningOnDemandDialog, OkIsEnabledOnceNoUntrustedUserIsLeft)
{
    const struct
    {
        const char* what;
        std::vector<std::string> shares;
        bool ok;
    } cases[] = {
        {"the last untrusted user signed", {"alice", "carol"}, true},
        {"one of two signed", {"bob", "carol"}, false},
        {"a name the snapshot lacks stays untrusted", {"carol", "zed"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeySigningBench b;
        auto list = FullShares(c.shares);
        vc::shell::KeySignatures signatures;
        // Starts as the opposite of the expected value, so the check fails if the step never runs.
        bool ok = !c.ok;
        RunOnDemand(
            b, list, true, signatures,
            [&](CKeySigningOnDemandDialog& dialog) {
                SignSelected(dialog, "carol");
                ok = Enabled(&dialog, kIdOk);
                EXPECT_FALSE(Enabled(&dialog, kIdRemoveUntrusted)) << "carol is trusted now";
                // Checked inside the step because the dialog is gone once RunOnDemand returns. The
                // signature is in the dialog's own list here, while the caller's list is still
                // empty after Cancel.
                EXPECT_EQ(SignedNames(dialog.OwnSignatures()), std::vector<std::string>{"carol"});
            },
            QStringLiteral("Cancel"), [&] { b.modal.Expect(kSignKeyTitle).Press(QStringLiteral("Yes")); });
        EXPECT_EQ(ok, c.ok);
        EXPECT_TRUE(signatures.empty()) << "Cancel hands nothing over";
    }
}

// Bob and carol are both untrusted in either round, so the caller's flag alone decides whether the
// two buttons are enabled.
TEST(KeySigningOnDemandDialog, RemovalIsOfferedOnlyWhenAllowed)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        KeySigningBench b;
        auto list = FullShares({"bob", "carol"});
        vc::shell::KeySignatures signatures;
        bool remove = !allowed, remove_all = !allowed;
        RunOnDemand(
            b, list, allowed, signatures,
            [&](CKeySigningOnDemandDialog& dialog) {
                remove = Enabled(&dialog, kIdRemoveUntrusted);
                remove_all = Enabled(&dialog, kIdRemoveAllUntrusted);
            },
            QStringLiteral("Cancel"));
        EXPECT_EQ(remove, allowed);
        EXPECT_EQ(remove_all, allowed);
    }
}

// Each switch of the list fills the tree again, so a removal that only deleted the tree item would
// bring bob back. The dialog has to remember the removal itself.
TEST(KeySigningOnDemandDialog, ARemovedUserStaysOutAfterTheListIsSwitchedBackAndForth)
{
    KeySigningBench b;
    b.users.lookup("carol", true)->set_section_path({"Sales"});
    auto list = FullShares({"bob", "carol"});
    vc::shell::KeySignatures signatures;
    // Answers the question that the Remove button asks; switching the list asks nothing, as the
    // count of one question below shows.
    b.prompter.Answer(PromptAnswer::Yes);
    std::vector<std::string> after_flips;
    bool ok = true;
    RunOnDemand(
        b, list, true, signatures,
        [&](CKeySigningOnDemandDialog& dialog) {
            SelectUser(dialog.Tree(), "bob");
            ButtonOf(&dialog, kIdRemoveUntrusted)->click();
            ok = Enabled(&dialog, kIdOk);
            auto* flat = ButtonOf(&dialog, vc::security::kIdKeySigningFlatList);
            // The dialog opened flat, so the first click goes to the tree and the second back to
            // flat. With the line written at opening this makes three debug messages.
            flat->click();
            flat->click();
            after_flips = ShownUsers(dialog.Tree());
        },
        QStringLiteral("Cancel"));
    EXPECT_EQ(after_flips, std::vector<std::string>{"carol"});
    EXPECT_FALSE(ok) << "carol is still untrusted";
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to remove the selected untrusted user?"));
    EXPECT_EQ(b.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
    EXPECT_EQ(b.session.debug_messages.size(), 3u) << "opened flat, then switched twice";
    EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"bob", "carol"})) << "Cancel leaves the caller's list";
}

// Each case does the same work, signing carol and removing bob, and differs only in how it ends.
// An accepted end gives signatures "earlier" and "carol" and shares alice and carol; a cancelled
// one leaves both of the caller's lists as they were.
TEST(KeySigningOnDemandDialog, OnlyOkAndAConfirmedIgnoreHandTheWorkOver)
{
    const struct
    {
        const char* what;
        std::function<void(QWidget*, KeySigningBench&)> end;
        int result;
        bool handed_over;
    } cases[] = {
        {"Cancel", [](QWidget* d, KeySigningBench&) { ButtonOf(d, kIdCancel)->click(); }, kIdCancel, false},
        {"Ignore, then No and Cancel",
         [](QWidget* d, KeySigningBench& b) {
             // Queued here, behind the Yes that the removal of bob has already used, so this
             // answer goes to Ignore's question. After No the dialog is still open, and Cancel is
             // needed to end it.
             b.prompter.Answer(PromptAnswer::No);
             ButtonOf(d, vc::security::kIdIgnoreUntrusted)->click();
             ButtonOf(d, kIdCancel)->click();
         },
         kIdCancel, false},
        {"Ignore, then Yes",
         [](QWidget* d, KeySigningBench& b) {
             b.prompter.Answer(PromptAnswer::Yes);
             ButtonOf(d, vc::security::kIdIgnoreUntrusted)->click();
         },
         kIdOk, true},
        {"OK", [](QWidget* d, KeySigningBench&) { ButtonOf(d, kIdOk)->click(); }, kIdOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeySigningBench b;
        // Carol signed, bob removed: nothing untrusted is left, so OK is enabled.
        auto list = FullShares({"alice", "bob", "carol"});
        vc::shell::KeySignatures signatures;
        // The caller's list starts with an entry of its own, which shows that the hand-over
        // appends to the list and does not replace it.
        signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        signatures.back()->username = "earlier";
        // This Yes is for the question about removing bob, asked before the case's own ending
        // begins.
        b.prompter.Answer(PromptAnswer::Yes);
        const int result = RunOnDemand(
            b, list, true, signatures,
            [&](CKeySigningOnDemandDialog& dialog) {
                SignSelected(dialog, "carol");
                SelectUser(dialog.Tree(), "bob");
                ButtonOf(&dialog, kIdRemoveUntrusted)->click();
                // The case closes the dialog itself, which is why no end button is given below.
                c.end(&dialog, b);
            },
            QString(), [&] { b.modal.Expect(kSignKeyTitle).Press(QStringLiteral("Yes")); });
        EXPECT_EQ(result, c.result);
        if (c.handed_over) {
            EXPECT_EQ(SignedNames(signatures), (std::vector<std::string>{"earlier", "carol"}));
            EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"alice", "carol"}));
        } else {
            EXPECT_EQ(SignedNames(signatures), std::vector<std::string>{"earlier"});
            EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"alice", "bob", "carol"}));
        }
        // Ignore asks even though nothing untrusted is left by then. Its question is the last one,
        // after the one about removing bob.
        if (std::string(c.what).starts_with("Ignore")) {
            EXPECT_EQ(b.prompter.asked().back().text,
                      QStringLiteral("Are you sure you want to share with untrusted users?"));
        }
    }
}

// "zed" has no user record, so it cannot appear in the tree or be signed, yet it still counts as
// untrusted. Either Remove All takes it out of the list or Ignore shares with it as it stands.
TEST(KeySigningOnDemandDialog, NamesTheSnapshotLacksCountAsUntrustedWithoutEndingTheProcess)
{
    {
        SCOPED_TRACE("only an unknown name is untrusted: Remove All");
        KeySigningBench b;
        auto list = FullShares({"alice", "zed"});
        vc::shell::KeySignatures signatures;
        b.prompter.Answer(PromptAnswer::Yes);
        // The placeholder shows that the step ran: only reading the tree can turn it into an empty
        // list.
        std::vector<std::string> shown{"?"};
        bool sign_enabled = true;
        const int result = RunOnDemand(
            b, list, true, signatures,
            [&](CKeySigningOnDemandDialog& dialog) {
                shown = ShownUsers(dialog.Tree());
                sign_enabled = Enabled(&dialog, kIdSignKey);
                // Removing "zed" leaves only alice, who is trusted, and that lets the OK press
                // queued below end the dialog.
                ButtonOf(&dialog, kIdRemoveAllUntrusted)->click();
            },
            QStringLiteral("OK"));
        EXPECT_EQ(result, kIdOk);
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(sign_enabled);
        EXPECT_EQ(b.prompter.asked().at(0).text,
                  QStringLiteral("Are you sure you want to remove untrusted users?"));
        EXPECT_EQ(NamesOf(list), std::vector<std::string>{"alice"});
    }
    {
        SCOPED_TRACE("only an unknown name is untrusted: Ignore");
        KeySigningBench b;
        auto list = FullShares({"zed"});
        vc::shell::KeySignatures signatures;
        b.prompter.Answer(PromptAnswer::Yes);
        // Removal is not allowed here, so Ignore with its Yes is the way to accept, and the name
        // stays in the caller's list.
        EXPECT_EQ(
            RunOnDemand(
                b, list, false, signatures, [](CKeySigningOnDemandDialog&) {}, QStringLiteral("Ignore")),
            kIdOk);
        EXPECT_EQ(NamesOf(list), std::vector<std::string>{"zed"});
    }
}

// Erin has no keys and so is listed as untrusted, but there is nothing to sign. The message takes
// the place of the confirmation, so no second window is scripted, and the message is the only
// question even after Cancel.
TEST(KeySigningOnDemandDialog, AUserWithoutAKeySetIsToldSoAndNothingIsSigned)
{
    KeySigningBench b;
    auto list = FullShares({"erin"});
    vc::shell::KeySignatures signatures;
    b.prompter.Answer(PromptAnswer::Ok);
    RunOnDemand(
        b, list, true, signatures, [](CKeySigningOnDemandDialog& dialog) { SignSelected(dialog, "erin"); },
        QStringLiteral("Cancel"));
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("This user does not have a key."));
    EXPECT_EQ(b.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
    EXPECT_FALSE(b.engine.Called("sign_user_key_set"));
}

TEST(KeySigningOnDemandDialog, OwnKeyIsRefused)
{
    // The bench's constructor has already run the trust walk and made alice trusted, so her level
    // has to be lowered after it and before the dialog fills its tree.
    KeySigningBench b;
    // Alice's own trust lost (an expired or replaced key): she is listed.
    b.users.lookup("alice", true)->trust_path.level = kTrustUntrusted;
    auto list = FullShares({"alice"});
    vc::shell::KeySignatures signatures;
    b.prompter.Answer(PromptAnswer::Ok);
    // No confirmation is scripted: signing has to stop at the message, before the engine is
    // called.
    RunOnDemand(
        b, list, true, signatures, [](CKeySigningOnDemandDialog& dialog) { SignSelected(dialog, "alice"); },
        QStringLiteral("Cancel"));
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("Your own keys are automatically self-signed."));
    EXPECT_FALSE(b.engine.Called("sign_user_key_set"));
}

} // namespace key_signing_on_demand_test
} // namespace vc::test
