// The Sharing page over the create wizard's bench: how it opens (read-only,
// flat list, groups), what marks it modified, and what OK makes of the list:
// nothing when it is unchanged, key signing first when a chosen user is
// untrusted.
#include "../create_wizard/create_wiz_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/ports/qt_document_dialogs.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/documents/sharing/share_list_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vc::test::doc_security_dlg_test {
namespace {

using create_wiz_bench::CreateWizBench;
using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// The page's record over the bench's office: its own snapshot and groups,
// documents in "Projects".
struct SharingBench
{
    // Fills the params but opens nothing, so a test can still change them, the list or the
    // scripted answers before Run. The params hold a plain pointer to the share_list member, so a
    // SharingBench has to stay where it was built: after a move the pointer would still lead to
    // the old list.
    explicit SharingBench(const Entries& entries, bool read_only = false) : share_list(ShareListOf(entries))
    {
        params.users = vellumcrest_user_info::create_from_users(bench.office.users.get_users());
        params.share_groups = std::make_unique<vellumcrest_share_groups>();
        bench.office.groups.copy(*params.share_groups);
        params.read_only = read_only;
        params.share_list = &share_list;
        params.folder_path = {QStringLiteral("Projects")};
    }

    // Opens the page, runs the action in it and answers what follows with
    // the rest of the script; answers the page's result.
    int Run(const std::function<void(CDocSecurityDlg&)>& action,
            const std::function<void(ModalScript&)>& rest = {})
    {
        // DoModal does not return until the page closes, so the whole script has to be queued
        // before it: the action as the first step, then the rest. The cast holds because the page
        // is the first modal widget to open.
        ModalScript& script = bench.office.modal.Expect().Run(
            [&action](QWidget* modal) { action(*static_cast<CDocSecurityDlg*>(modal)); });
        if (rest)
            rest(script);
        CDocSecurityDlg page(params, bench.services);
        const int result = page.DoModal();
        EXPECT_TRUE(bench.office.modal.finished());
        return result;
    }

    CreateWizBench bench;
    vellumcrest_object_share_list share_list;
    DocSecurityDlgParams params;
};

// Gives null both for a missing id and for a control of another class, since qobject_cast passes
// null through. The failure prints the id to tell which control was meant.
template <typename Control> Control* Find(QWidget* page, int id)
{
    auto* control = qobject_cast<Control*>(FindControl(page, id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Reads the list as the tree holds it now, not the record in SharingBench, so edits can be seen
// while the page is open and the record is still untouched.
Entries TreeEntries(const CDocSecurityDlg& page)
{
    vellumcrest_object_share_list list;
    page.Editor().GetShareList(list);
    return EntriesOf(list);
}

// The tree tells its owner of a change by a posted message.
void SetLevel(CDocSecurityDlg& page, const std::string& user, std::uint32_t command)
{
    CUsersTreeCtrl& tree = page.Editor().Tree();
    tree.SetCurrentItem(tree.FindUserItem(user));
    ASSERT_TRUE(tree.OnCommand(command));
    QCoreApplication::sendPostedEvents();
}

// Serves as Run's second argument in tests that are about the open page. A modified page asks
// before it closes, so such a test must also queue a Yes at the prompter.
void LeaveWithCancel(ModalScript& script)
{
    script.Press(QStringLiteral("Cancel"));
}

TEST(DocSecurityDlg, HowThePageOpens)
{
    const struct
    {
        const char* what;
        Entries list;
        bool read_only;
        bool modified;
        int prompts; // the tree's word about disabled users
    } cases[] = {
        {"editable", {{"alice", kManagerWord}, {"bob", kReaderWord}}, false, false, 0},
        // Keeping what the tree shows drops dave: that is a change to send.
        {"a disabled user", {{"alice", kManagerWord}, {"dave", kReaderWord}}, false, true, 1},
        {"read-only", {{"alice", kManagerWord}, {"dave", kReaderWord}}, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharingBench sharing(c.list, c.read_only);
        // The tree's prompts come while the page opens, so their answers are queued before the Yes
        // for the question at Cancel. The editable case with a disabled user queues Ok and Yes and
        // is asked 1 + 1 = 2 times; the read-only one is asked once.
        for (int prompt = 0; prompt < c.prompts; ++prompt)
            sharing.bench.office.prompter.Answer(PromptAnswer::Ok);
        if (c.modified)
            sharing.bench.office.prompter.Answer(PromptAnswer::Yes);
        sharing.Run(
            [&](CDocSecurityDlg& page) {
                EXPECT_EQ(page.IsModified(), c.modified);
                EXPECT_EQ(page.windowTitle(), c.modified ? QStringLiteral("Vellumcrest - Document Sharing *")
                                                         : QStringLiteral("Vellumcrest - Document Sharing"));
                EXPECT_EQ(FindControl(&page, kIdOk)->isEnabled(), c.modified);
                EXPECT_EQ(Find<QPushButton>(&page, kIdShareEditorPermission)->text(),
                          QStringLiteral("&Permission..."));
                EXPECT_EQ(Find<QLabel>(&page, kIdShareEditorFolderPath)->text(), QStringLiteral("Projects"));
                EXPECT_EQ(page.property("iconResource").toInt(), 136);
            },
            LeaveWithCancel);
        EXPECT_EQ(sharing.bench.office.prompter.asked().size(),
                  static_cast<std::size_t>(c.prompts + c.modified));
        const auto& lines = sharing.bench.office.session.debug_messages;
        // The load time differs from run to run, so the pattern leaves the number of digits open
        // but is anchored at both ends. A count of 1 also rules out a second load of the tree
        // behind the first.
        EXPECT_EQ(
            std::count_if(
                lines.begin(), lines.end(),
                [](const QString& line) {
                    return QRegularExpression(QStringLiteral("^Tree load = \\d+ms$")).match(line).hasMatch();
                }),
            1);
        // The record's list changes only with OK.
        EXPECT_EQ(EntriesOf(sharing.share_list), c.list);
    }
}

// Takes one page through three views: as opened, with the shares-only box checked, and with it
// cleared again. The tree can be read-only for two separate reasons, the page's own mode and the
// shares-only view, and the steps tell them apart.
TEST(DocSecurityDlg, AReadOnlyPageShowsTheSharesAndNeverLetsTheTreeBeEdited)
{
    const struct
    {
        bool read_only;
        bool tree_read_only_with_all_users;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read_only ? "read-only" : "editable");
        SharingBench sharing({{"alice", kManagerWord}, {"bob", kReaderWord}}, c.read_only);
        sharing.Run(
            [&](CDocSecurityDlg& page) {
                CUsersTreeCtrl& tree = page.Editor().Tree();
                auto* shares_only = Find<QCheckBox>(&page, kIdShareEditorSharesOnly);
                EXPECT_EQ(shares_only->isChecked(), c.read_only);
                EXPECT_EQ(tree.IsOnlySharesShown(), c.read_only);
                EXPECT_EQ(tree.IsReadOnly(), c.read_only);
                EXPECT_EQ(FindControl(&page, kIdShareEditorGroups)->isEnabled(), !c.read_only);
                EXPECT_EQ(FindControl(&page, kIdShareEditorFolderConfirm)->isEnabled(), !c.read_only);
                // No group is chosen yet.
                EXPECT_FALSE(FindControl(&page, kIdShareEditorGroupConfirm)->isEnabled());
                tree.SetCurrentItem(tree.FindUserItem("bob"));
                EXPECT_EQ(FindControl(&page, kIdShareEditorPermission)->isEnabled(), !c.read_only);

                // Even on an editable page the shares-only view locks the tree, and Permission is
                // disabled with it. On the read-only page the box is already checked, so this line
                // changes nothing there.
                shares_only->setChecked(true);
                EXPECT_TRUE(tree.IsReadOnly());
                EXPECT_FALSE(FindControl(&page, kIdShareEditorPermission)->isEnabled());
                shares_only->setChecked(false);
                EXPECT_FALSE(tree.IsOnlySharesShown());
                // carol has no share here, so finding her shows that the tree is back to listing
                // users without one.
                EXPECT_NE(tree.FindUserItem("carol"), nullptr);
                EXPECT_EQ(tree.IsReadOnly(), c.tree_read_only_with_all_users);
                EXPECT_EQ(FindControl(&page, kIdShareEditorPermission)->isEnabled(), !c.read_only);
                // The handler is called directly because the button is disabled on this page, and
                // a click on a disabled button does nothing. The refusal has to come from the
                // handler itself.
                if (c.read_only) {
                    // Neither the groups nor the folder's users come in.
                    page.Editor().OnConfirmFolderUsers();
                    EXPECT_FALSE(FindControl(&page, kIdShareEditorGroupConfirm)->isEnabled());
                }
                EXPECT_FALSE(page.IsModified());
            },
            LeaveWithCancel);
        // Adding a group or the folder's users is confirmed through the accounts service, so an
        // empty call log shows that the direct call above stopped before reaching it.
        EXPECT_TRUE(sharing.bench.services.accounts.calls().empty());
    }
}

TEST(DocSecurityDlg, SwitchingTheViewChangesNothingAndNeedsSections)
{
    const struct
    {
        // False clears bob's section path, and that alone is expected to leave the page without
        // sections and the flat-list box disabled.
        bool sections;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections ? "sections" : "no sections");
        const Entries list = {{"alice", kManagerWord}, {"bob", kAuthorWord}, {"carol", kReaderWord}};
        SharingBench sharing(list);
        if (!c.sections)
            sharing.params.users->lookup("bob")->set_section_path({});
        sharing.Run(
            [&](CDocSecurityDlg& page) {
                auto* flat = Find<QCheckBox>(&page, kIdShareEditorFlatList);
                EXPECT_EQ(flat->isEnabled(), c.sections);
                auto* shares_only = Find<QCheckBox>(&page, kIdShareEditorSharesOnly);
                // The four steps pass through flat, flat with shares only, shares only, and
                // neither. Without sections the flat box is disabled, but setChecked from code
                // still works on it, so the same walk runs in both cases.
                flat->setChecked(true);
                shares_only->setChecked(true);
                flat->setChecked(false);
                shares_only->setChecked(false);
                // The tree reports a change by a posted message. Delivering it now keeps the check
                // below from passing merely because the message is still waiting.
                QCoreApplication::sendPostedEvents();
                EXPECT_EQ(TreeEntries(page), list);
                EXPECT_FALSE(page.IsModified());
            },
            LeaveWithCancel);
    }
}

TEST(DocSecurityDlg, AddedGroupsAndFolderUsersMarkThePage)
{
    const struct
    {
        const char* what;
        Entries list;
        // Serves as a switch between the two buttons: an empty list clicks the group's confirm, a
        // filled one the folder's. The page's own path is "Projects" in both cases, from
        // SharingBench.
        QStringList folder;
        Entries folder_users;
        // How many confirmations the accounts service answers with OK. It is 0 where nobody is
        // left to add, since the page then shows a message instead.
        int scripted_confirmations;
        bool asks_no_users;
        // Confirming counts as a change in itself: in the group case the same three entries stand
        // before and after, yet the page is marked.
        bool modified;
        // In the second case alice is Reader on the page and in the folder, yet comes out as
        // Manager, while bob comes in with the folder's own Author level.
        Entries after;
    } cases[] = {
        {"a group already on the list",
         {{"alice", kManagerWord}, {"bob", kAuthorWord}, {"carol", kReaderWord}},
         {},
         {},
         1,
         false,
         true,
         {{"alice", kManagerWord}, {"bob", kAuthorWord}, {"carol", kReaderWord}}},
        {"the folder's users",
         {{"alice", kReaderWord}},
         {QStringLiteral("Projects")},
         {{"alice", kReaderWord}, {"bob", kAuthorWord}},
         1,
         false,
         true,
         {{"alice", kManagerWord}, {"bob", kAuthorWord}}},
        {"only the current user in the folder",
         {{"alice", kManagerWord}},
         {QStringLiteral("Projects")},
         {{"alice", kManagerWord}},
         0,
         true,
         false,
         {{"alice", kManagerWord}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharingBench sharing(c.list);
        sharing.bench.services.folder_users[QStringLiteral("Projects")] = ShareListOf(c.folder_users);
        for (int index = 0; index < c.scripted_confirmations; ++index)
            sharing.bench.services.accounts.Then(vc::shell::kResultOk);
        if (c.asks_no_users)
            sharing.bench.office.prompter.Answer(PromptAnswer::Ok);
        if (c.modified)
            sharing.bench.office.prompter.Answer(PromptAnswer::Yes);
        Entries after;
        sharing.Run(
            [&](CDocSecurityDlg& page) {
                auto* groups = Find<QComboBox>(&page, kIdShareEditorGroups);
                // Choosing the group to offer is no change yet.
                groups->setCurrentIndex(groups->findText(QStringLiteral("board")));
                // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
                // user, so the signal is sent by hand.
                emit groups->activated(groups->currentIndex());
                EXPECT_FALSE(page.IsModified());
                if (c.folder.isEmpty())
                    Find<QPushButton>(&page, kIdShareEditorGroupConfirm)->click();
                else
                    Find<QPushButton>(&page, kIdShareEditorFolderConfirm)->click();
                EXPECT_EQ(page.IsModified(), c.modified);
                // Taken here because Cancel discards the edits and the page is gone once Run
                // returns.
                after = TreeEntries(page);
            },
            LeaveWithCancel);
        EXPECT_EQ(after, c.after);
        const auto& asked = sharing.bench.office.prompter.asked();
        if (c.asks_no_users) {
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked[0].text, QStringLiteral("There are no users to add."));
            EXPECT_EQ(asked[0].caption, QStringLiteral("Vellumcrest"));
        }
    }
}

TEST(DocSecurityDlg, WithoutAFolderPathOrValidGroupsThereIsNothingToAdd)
{
    SharingBench sharing({{"alice", kManagerWord}});
    sharing.params.folder_path.clear();
    // The copied groups stay in the params. Marking them invalid is enough to keep the combo box
    // empty, and with nothing to choose its confirm button is disabled.
    sharing.params.share_groups->set_valid(false);
    sharing.Run(
        [&](CDocSecurityDlg& page) {
            EXPECT_FALSE(FindControl(&page, kIdShareEditorFolderConfirm)->isEnabled());
            EXPECT_EQ(Find<QLabel>(&page, kIdShareEditorFolderPath)->text(), QString());
            EXPECT_EQ(Find<QComboBox>(&page, kIdShareEditorGroups)->count(), 0);
            EXPECT_FALSE(FindControl(&page, kIdShareEditorGroupConfirm)->isEnabled());
        },
        LeaveWithCancel);
}

TEST(DocSecurityDlg, ALongFolderPathIsShortenedInTheMiddle)
{
    SharingBench sharing({{"alice", kManagerWord}});
    for (int depth = 0; depth < 12; ++depth)
        sharing.params.folder_path.append(QStringLiteral("Department %1").arg(depth));
    sharing.Run(
        [&](CDocSecurityDlg& page) {
            auto* path = Find<QLabel>(&page, kIdShareEditorFolderPath);
            const QString shown = path->text();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Projects\\Department 0\\"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("Department 11"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            // With 2000 pixels more the full path fits, so on a resize the label must work out its
            // text again from the whole path and not from the shortened one.
            page.resize(page.width() + 2000, page.height());
            EXPECT_EQ(path->text(), sharing.params.folder_path.join(QLatin1Char('\\')));
        },
        LeaveWithCancel);
}

TEST(DocSecurityDlg, AListChangedAndChangedBackIsNotSent)
{
    const Entries list = {{"alice", kManagerWord}, {"bob", kReaderWord}};
    SharingBench sharing(list);
    // A list the server has changed before carries its timestamp.
    sharing.share_list.set_share_list_timestamp(7);
    sharing.bench.office.prompter.Answer(PromptAnswer::Ok);
    const int result = sharing.Run(
        [&](CDocSecurityDlg& page) {
            // bob goes from Reader to Author and back, so the final list equals the record's. What
            // OK compares is the content of the lists, not whether an edit was made on the way.
            SetLevel(page, "bob", users_tree::kCommandAuthor);
            EXPECT_TRUE(page.IsModified());
            SetLevel(page, "bob", users_tree::kCommandReader);
        },
        [](ModalScript& script) { script.Press(QStringLiteral("OK")); });
    // OK was pressed, but the caller gets a cancel, so it does not take the unchanged list for one
    // to upload.
    EXPECT_EQ(result, kIdCancel);
    const auto& asked = sharing.bench.office.prompter.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              QStringLiteral("The share lists are identical, so no changes will be uploaded to the server."));
    EXPECT_EQ(asked[0].icon, PromptIcon::Information);
    EXPECT_TRUE(sharing.bench.services.security.calls().empty());
}

// Each case makes one edit, presses OK and follows what the signing answers. When signing is
// cancelled and the page is left, the record must keep both its list and its signatures as they
// were.
TEST(DocSecurityDlg, OkWithAnUntrustedUserSignsKeysFirst)
{
    const struct
    {
        const char* what;
        const char* user; // given Author at the page
        bool record_had_signatures;
        // One result for each signing, in the order they are asked for. Empty means that OK must
        // go through without one.
        std::vector<int> signing_results;
        int result;
        // 0 differs from -1: the array that came with the record is still there, but the cancelled
        // signing put nothing into it.
        int signatures; // -1: no array in the record
    } cases[] = {
        {"trusted", "bob", false, {}, kIdOk, -1},
        // Not synchronised yet: no trust level of a user we know.
        {"unknown", "zed", false, {}, kIdOk, -1},
        {"signed", "carol", false, {vc::shell::kResultOk}, kIdOk, 1},
        {"cancelled, then signed",
         "carol",
         false,
         {vc::shell::kResultCancel, vc::shell::kResultOk},
         kIdOk,
         1},
        {"cancelled", "carol", false, {vc::shell::kResultCancel}, kIdCancel, -1},
        {"cancelled, earlier signatures kept", "carol", true, {vc::shell::kResultCancel}, kIdCancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharingBench sharing({{"alice", kManagerWord}});
        sharing.share_list.set_share_list_timestamp(7);
        if (std::string(c.user) == "zed")
            sharing.share_list.set_share("zed", kReaderWord);
        if (c.record_had_signatures)
            sharing.params.key_signatures = std::make_unique<DocSecurityDlgParams::KeySignatures>();
        for (const int result : c.signing_results)
            sharing.bench.services.security.Then(result);
        // A cancelled signing leaves the page open and modified, so the script has to go out by
        // Cancel and answer its question. The cases ending in OK close without asking.
        if (c.result == kIdCancel)
            sharing.bench.office.prompter.Answer(PromptAnswer::Yes);
        Entries edited;
        const int result = sharing.Run(
            [&](CDocSecurityDlg& page) {
                // zed is on the list for his missing trust level, so the edit that OK needs is
                // made to bob, who is trusted and calls for no signing.
                if (std::string(c.user) == "zed")
                    SetLevel(page, "bob", users_tree::kCommandAuthor);
                else
                    SetLevel(page, c.user, users_tree::kCommandAuthor);
                edited = TreeEntries(page);
            },
            [&](ModalScript& script) {
                // Each signing result takes an OK press of its own, and no signing still takes
                // one. Thus {} gives max(1, 0) = 1 press, and a cancel followed by an OK gives 2,
                // the second on the page that the cancel left open.
                for (std::size_t index = 0; index < std::max<std::size_t>(1, c.signing_results.size());
                     ++index)
                    script.Press(QStringLiteral("OK"));
                if (c.result == kIdCancel)
                    script
                        .Run([&](QWidget* modal) {
                            // Still open with the edits.
                            EXPECT_EQ(TreeEntries(*static_cast<CDocSecurityDlg*>(modal)), edited);
                        })
                        .Press(QStringLiteral("Cancel"));
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sharing.bench.services.security.calls().size(), c.signing_results.size());
        if (!c.signing_results.empty()) {
            EXPECT_TRUE(sharing.bench.services.security.on_demand_removal_allowed);
        }
        // Null stands for no array at all: neither a run without signing nor a cancelled one may
        // leave an empty array behind, unless the record came with one.
        EXPECT_EQ(sharing.params.key_signatures != nullptr, c.signatures >= 0);
        if (sharing.params.key_signatures != nullptr && c.signatures >= 0) {
            EXPECT_EQ(sharing.params.key_signatures->size(), static_cast<std::size_t>(c.signatures));
        }
        // The upload of the change goes by the timestamp the list came with.
        EXPECT_EQ(sharing.share_list.get_share_list_timestamp(), 7u);
        if (c.result == kIdOk) {
            EXPECT_EQ(EntriesOf(sharing.share_list), edited);
        } else {
            EXPECT_EQ(EntriesOf(sharing.share_list), (Entries{{"alice", kManagerWord}}));
        }
    }
}

TEST(DocSecurityDlg, TheTrustShownIsTheWeakestOfTheKnownChosenUsers)
{
    const struct
    {
        // carol alone takes the second list from image 0 to 4. zed in the third has no trust level
        // to weigh, so the result rests on alice and stays at 0.
        Entries chosen;
        int image;
        const char* text;
    } cases[] = {
        {{{"alice", kManagerWord}, {"bob", kReaderWord}}, 0, "Fully trusted"},
        {{{"alice", kManagerWord}, {"bob", kReaderWord}, {"carol", kReaderWord}}, 4, "Untrusted"},
        {{{"alice", kManagerWord}, {"zed", kReaderWord}}, 0, "Fully trusted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SharingBench sharing(c.chosen);
        sharing.Run(
            [&](CDocSecurityDlg& page) {
                EXPECT_EQ(FindControl(&page, kIdShareEditorTrustIcon)->property("imageIndex").toInt(),
                          c.image);
                EXPECT_EQ(Find<QLabel>(&page, kIdShareEditorTrustText)->text(), QString::fromLatin1(c.text));
            },
            LeaveWithCancel);
    }
}

TEST(DocSecurityDlg, TheProgramsDialogsRunThePageUnlessAStandInIsSet)
{
    SharingBench sharing({{"alice", kManagerWord}});
    QtDocumentDialogs dialogs(sharing.bench.office.engine, sharing.bench.office.prompter,
                              sharing.bench.office.waits);
    dialogs.SetCreateWizServices(&sharing.bench.services);
    sharing.bench.office.modal.Expect(QStringLiteral("Vellumcrest - Document Sharing"))
        .Press(QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.DocSecurity(sharing.params), kIdCancel);
    EXPECT_TRUE(sharing.bench.office.modal.finished());

    int stand_in_runs = 0;
    dialogs.SetEditDialogs(nullptr, [&stand_in_runs](DocSecurityDlgParams&) {
        ++stand_in_runs;
        return kIdOk;
    });
    EXPECT_EQ(dialogs.DocSecurity(sharing.params), kIdOk);
    EXPECT_EQ(stand_in_runs, 1);
}

} // namespace
} // namespace vc::test::doc_security_dlg_test
