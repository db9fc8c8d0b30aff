// A copy of documents from one office to another over two stand-in offices:
// alice's window in office A prepares the package of her selected documents
// into a folder, and carol's window in office B receives it through the
// inter-office copy wizard. Office B then holds every version with the same
// content, the notes of the authors it knows and share lists of its own
// users; a disconnect in the middle of a version goes on at the next login.
#include "interoffice_over_offices.h"

#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "support/ui/modal_script.h"
#include "ui/documents/state/doc_state.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QDirIterator>

namespace vc::test::interoffice_copy_over_offices_test {
namespace {

constexpr std::uint64_t kInterofficeMiB = 1024 * 1024;

class InterofficeCopyOverOffices : public InterofficeOverOffices
{
protected:
    // Alice selects the documents and prepares their package in the folder.
    void InterofficeSend(const std::vector<InterofficeDocument>& documents)
    {
        std::unique_ptr<UserWindow> alice = OpenWindow("alice");
        std::vector<std::int64_t> ids;
        for (const InterofficeDocument& document : documents)
            ids.push_back(MakeInterofficeDocument(*alice, document));
        SelectRows(*alice, ids);
        bool done = false;
        // True would mean downloads were queued instead of a package.
        EXPECT_FALSE(alice->documents().DoInterOfficeCopySend(0, InterofficePackageFolder(), done));
        EXPECT_TRUE(done);
        CloseWindow(alice);
    }

    // Carol receives the package into "Received" through the wizard. Bob's
    // key is not signed in office B: when he is on the lists, carol shares
    // with him all the same.
    static void InterofficeReceive(UserWindow& carol, const QString& folder, bool with_bob)
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Inter-office Copy Documents"))
            .Type(QString::number(1170), QStringLiteral("Received"))
            .Press(QStringLiteral("Next >"))
            .Press(QStringLiteral("Finish"));
        if (with_bob) {
            script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
            carol.prompter.Answer(PromptAnswer::Yes);
        }
        EXPECT_TRUE(carol.documents().ReceiveInterOfficeCopy(folder));
        EXPECT_TRUE(script.finished());
    }

    // The only copy job of the window, as far as it has come (d, v), or
    // (-2, -2) when there is none.
    static std::pair<std::int32_t, std::int32_t> InterofficeJobPosition(UserWindow& window)
    {
        std::vector<std::int64_t> jobs;
        window.documents().GetStateObject().GetCopyJobIDs(jobs);
        if (jobs.size() != 1)
            return {-2, -2};
        std::string folder;
        VellumcrestInterOfficeDocuments* package = nullptr;
        DocumentCreateSettings* settings = nullptr;
        std::int32_t d = 0;
        std::int32_t v = 0;
        std::int64_t id = 0;
        window.documents().GetStateObject().GetCopyJobInfo(jobs[0], folder, package, settings, d, v, id);
        return {d, v};
    }

    // The job is gone, "Copy complete" was shown, no upload is left and
    // the package's files are wiped.
    static bool InterofficeCopyFinished(UserWindow& window, const QString& folder)
    {
        return WaitUntil([&] { return InterofficeCopyDone(window) && InterofficeFilesIn(folder).isEmpty(); },
                         kDocumentWait * 4);
    }

    static QStringList InterofficeFilesIn(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // How many documents of the name the window's engine holds.
    static int InterofficeCountOf(UserWindow& window, const std::string& name)
    {
        int count = 0;
        EXPECT_TRUE(ForEachDocument(window, [&](std::int64_t, const VellumcrestDocument& document) {
            count += document.GetDocumentName() == name ? 1 : 0;
        }));
        return count;
    }

    struct InterofficeSeen
    {
        std::vector<std::string> folders;
        std::map<std::string, std::int32_t> share;
        // Each note's author and recipients, and whether it replies.
        std::vector<std::pair<std::string, std::vector<std::string>>> notes;
        std::vector<bool> replies;
        std::string description;
        // Each version's description, and whether any asks for a receipt.
        std::vector<std::string> version_descriptions;
        bool receipt_requested = false;
    };
    static InterofficeSeen InterofficeSeenOf(UserWindow& window, std::int64_t id)
    {
        InterofficeSeen seen;
        vellumcrest_object_info info;
        EXPECT_TRUE(window.client().get_object_info(
            id,
            vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject |
                vellumcrest_object_info::kShareList | vellumcrest_object_info::kVersions |
                vellumcrest_object_info::kVersionMetadata,
            info));
        if (const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object())) {
            seen.folders = header->GetPathFolders();
            seen.description = header->GetDescription();
        }
        for (int i = 0; i < info.versions.GetSize(); ++i) {
            const auto* metadata = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
                info.versions[i]->metadata_object.get());
            seen.version_descriptions.push_back(metadata != nullptr ? metadata->Description.str() : "");
            seen.receipt_requested =
                seen.receipt_requested || (metadata != nullptr && metadata->ReceiptRequested != 0);
        }
        for (int i = 0; i < info.share_list.get_entry_count(); ++i)
            seen.share[info.share_list.get_entry(i).get_name()] =
                info.share_list.get_entry(i).get_permissions();
        if (const auto* metadata =
                dynamic_cast<const VellumcrestDocumentMetadata*>(info.get_metadata_object())) {
            for (int i = 0; i < metadata->GetNoteCount(); ++i) {
                seen.notes.emplace_back(metadata->GetNoteAuthor(i), metadata->GetNoteRecipients(i));
                seen.replies.push_back(metadata->GetNote(i)->Parent != CNote::kNoParent);
            }
        }
        return seen;
    }
};

TEST_F(InterofficeCopyOverOffices, OfficeBHoldsEveryVersionTheKnownNotesAndItsOwnUsersShares)
{
    const std::vector<QByteArray> plan_versions{"Plan, first draft\n", "Plan, second draft with more\n",
                                                GeneratedContent(300 * 1024, 3)};
    const std::vector<QByteArray> budget_versions{"Budget 2006\n"};
    InterofficeSend(
        {{"Plan.bin",
          {"Projects"},
          {{"alice", kManager}, {"bob", kReader}, {"carol", kAuthor}},
          {{"alice", CNote::kNoParent, {"carol"}},
           {"carol", 0, {"alice"}},
           {"bob", CNote::kNoParent, {"alice", "carol", "erin"}}},
          plan_versions},
         {"Budget.bin", {"Projects"}, {{"alice", kManager}, {"carol", kReader}}, {}, budget_versions}});
    const QString folder = InterofficePackageFolder();
    ASSERT_EQ(InterofficeFilesIn(folder).size(), 5) << InterofficeFilesIn(folder).join(' ').toStdString();

    const InterofficeOfficeB office_b(*this);
    std::unique_ptr<UserWindow> carol = OpenWindow("carol");
    InterofficeReceive(*carol, folder, true);
    ASSERT_TRUE(InterofficeCopyFinished(*carol, folder))
        << InterofficeLogLines(*carol).join('\n').toStdString();

    const std::int64_t plan = FindDocument(*carol, "Plan.bin");
    const std::int64_t budget = FindDocument(*carol, "Budget.bin");
    ASSERT_NE(plan, 0);
    ASSERT_NE(budget, 0);
    EXPECT_EQ(InterofficeCountOf(*carol, "Plan.bin"), 1);
    EXPECT_EQ(InterofficeCountOf(*carol, "Budget.bin"), 1);
    EXPECT_EQ(InterofficeVersionContents(*carol, plan), plan_versions);
    EXPECT_EQ(InterofficeVersionContents(*carol, budget), budget_versions);
    // The copy leaves no lock behind.
    EXPECT_TRUE(WaitForLock(*carol, plan, {}));
    EXPECT_TRUE(WaitForLock(*carol, budget, {}));

    const InterofficeSeen plan_seen = InterofficeSeenOf(*carol, plan);
    EXPECT_EQ(plan_seen.folders, (std::vector<std::string>{"Received", "Projects"}));
    // Alice is no user of office B: her note goes, carol's reply to it
    // stays on its own; erin has no key there and leaves bob's recipients.
    using Note = std::pair<std::string, std::vector<std::string>>;
    EXPECT_EQ(plan_seen.notes, (std::vector<Note>{{"carol", {}}, {"bob", {"carol"}}}));
    EXPECT_EQ(plan_seen.replies, (std::vector<bool>{false, false}));
    // Who signed what in office A travels as text.
    EXPECT_TRUE(plan_seen.description.starts_with("Original metadata last modified: alice, "))
        << plan_seen.description;
    EXPECT_TRUE(plan_seen.description.find("\r\nOriginal share list last modified: alice, ") !=
                std::string::npos)
        << plan_seen.description;
    ASSERT_EQ(plan_seen.version_descriptions.size(), 3u);
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_TRUE(plan_seen.version_descriptions[v].starts_with(
            "version " + std::to_string(v + 1) + "\r\n\r\nOriginal version created: alice, "))
            << plan_seen.version_descriptions[v];
    EXPECT_FALSE(plan_seen.receipt_requested);
    EXPECT_EQ(plan_seen.share.count("alice"), 0u);
    EXPECT_EQ(plan_seen.share.count("bob"), 1u);
    EXPECT_EQ(plan_seen.share.count("carol"), 1u);
    const InterofficeSeen budget_seen = InterofficeSeenOf(*carol, budget);
    EXPECT_EQ(budget_seen.share.count("alice"), 0u);
    EXPECT_EQ(budget_seen.share.count("bob"), 0u);
    EXPECT_EQ(budget_seen.share.count("carol"), 1u);
    CloseWindow(carol);

    // Bob of office B, on the plan's list, lists it with its three versions.
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t bobs_plan = FindDocument(*bob, "Plan.bin");
    ASSERT_NE(bobs_plan, 0);
    EXPECT_EQ(InterofficeVersionContents(*bob, bobs_plan), plan_versions);
    EXPECT_EQ(InterofficeCountOf(*bob, "Budget.bin"), 0);
    CloseWindow(bob);
}

TEST_F(InterofficeCopyOverOffices, ADisconnectDuringTheSecondVersionGoesOnAtTheNextLogin)
{
    // The second version goes up in small chunks, so its upload is still
    // running when carol disconnects.
    const std::vector<QByteArray> versions{"Report, outline\n", GeneratedContent(4 * kInterofficeMiB, 8),
                                           "Report, final\n"};
    InterofficeSend({{"Report.bin", {"Projects"}, {{"alice", kManager}, {"carol", kAuthor}}, {}, versions}});
    const QString folder = InterofficePackageFolder();

    const InterofficeOfficeB office_b(*this);
    {
        std::unique_ptr<UserWindow> carol = OpenWindow("carol");
        carol->wiring().Central().GetUserOptions().SetItem(&COptions::StoredItems::upload_chunk_kb,
                                                           std::uint32_t{16});
        InterofficeReceive(*carol, folder, false);
        const std::int64_t cut = FindDocument(*carol, "Report.bin");
        ASSERT_NE(cut, 0);
        // Version 2 is created and its upload under way.
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::vector<std::int64_t> uploads;
                std::vector<std::string> sources;
                carol->documents().GetStateObject().GetUploads(uploads, sources);
                vellumcrest_object_info info;
                return InterofficeJobPosition(*carol).second >= 1 &&
                       std::find(uploads.begin(), uploads.end(), cut) != uploads.end() &&
                       carol->client().get_object_info(cut, vellumcrest_object_info::kVersionSummary, info) &&
                       info.is_uploading && info.current_version_id == 2;
            },
            kDocumentWait * 2));
        ASSERT_EQ(InterofficeJobPosition(*carol), (std::pair<std::int32_t, std::int32_t>{0, 1}));
        vellumcrest_object_info at_cut;
        ASSERT_TRUE(carol->client().get_object_info(cut, vellumcrest_object_info::kVersionSummary, at_cut));
        ASSERT_EQ(at_cut.last_complete_version_id, 1u) << "the second version finished before the cut";
        // The copy's document is still locked: carol disconnects all the same.
        carol->prompter.Answer(PromptAnswer::Yes);
        ASSERT_TRUE(Disconnect(carol->app));
        ASSERT_EQ(carol->prompter.asked().size(), 1u);
        EXPECT_EQ(carol->prompter.asked()[0].text,
                  QStringLiteral(
                      "You currently have 1 document still locked.\n\nAre you sure you want to disconnect?"));
        carol->app.ExitInstance(0);
    }

    // The next login asks once, about the upload, whose end carries the
    // job on to the last version; the job finishes.
    std::unique_ptr<UserWindow> carol;
    ASSERT_NO_FATAL_FAILURE(ReopenAnsweringYes("carol", carol));
    ASSERT_TRUE(InterofficeCopyFinished(*carol, folder))
        << InterofficeLogLines(*carol).join('\n').toStdString();
    ASSERT_EQ(carol->prompter.asked().size(), 1u);
    EXPECT_EQ(carol->prompter.asked()[0].text,
              QStringLiteral("Do you wish to resume your uploads from the previous session?"));
    EXPECT_EQ(InterofficeCountOf(*carol, "Report.bin"), 1);
    const std::int64_t report = FindDocument(*carol, "Report.bin");
    ASSERT_NE(report, 0);
    EXPECT_EQ(InterofficeVersionContents(*carol, report), versions);
    EXPECT_TRUE(WaitForLock(*carol, report, {}));
    CloseWindow(carol);
}

} // namespace
} // namespace vc::test::interoffice_copy_over_offices_test
