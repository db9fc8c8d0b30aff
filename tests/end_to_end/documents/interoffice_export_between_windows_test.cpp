// Export to Office between two program windows of alice in one process:
// "north" is her window in office A, "south" her window in office B, each
// with its own engine, data folder, central interface and documents
// controller. South's hand-over channel listens under a live helper
// process's pid, so north lists it as another running client. North's
// "Export to Office..." chooses south in the dialog; south takes the
// package, its copy wizard is finished and its copy job makes the
// documents in office B with every version, note and task.
#include "interoffice_over_offices.h"

#include "support/ui/handover_runtime.h"
#include "support/ui/modal_script.h"
#include "ui/documents/state/doc_state.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QTreeWidget>

namespace vc::test::interoffice_export_between_windows_test {
namespace {

constexpr int kExportToOfficeCommand = 32777;

class InterofficeExportBetweenWindows : public InterofficeOverOffices
{
protected:
    // Alice is a user of both offices.
    std::vector<std::string> InterofficeOfficeBExtraUsers() const override { return {"alice"}; }

    void SetUp() override
    {
        // South's socket is named after it; it must run while the test does.
        helper_.start(QStringLiteral("sleep"), {QStringLiteral("3600")});
        ASSERT_TRUE(helper_.waitForStarted());
        InterofficeOverOffices::SetUp();
    }

    void TearDown() override
    {
        InterofficeOverOffices::TearDown();
        helper_.kill();
        helper_.waitForFinished();
    }

    std::int64_t HelperPid() const { return helper_.processId(); }

    // Every file and folder below the folder.
    static QStringList ExportBetweenEntriesBelow(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
        return entries;
    }

    // How many documents the window's engine holds.
    static std::size_t ExportBetweenDocumentCount(UserWindow& window)
    {
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(window.client().get_object_ids(1, ids));
        return ids.size();
    }

    // The copy job is gone, "Copy complete" was shown and no upload is left.
    static bool ExportBetweenCopyFinished(UserWindow& window)
    {
        return WaitUntil([&] { return InterofficeCopyDone(window); }, kDocumentWait * 4);
    }

    // What the document's metadata holds: each note's subject, author and
    // recipients; each task's description, assigner and recipients.
    struct ExportBetweenMetadata
    {
        std::vector<std::string> folders;
        std::vector<std::string> notes;
        std::vector<std::string> tasks;
    };
    static std::string ExportBetweenJoined(const std::string& first, const std::string& second,
                                           const std::vector<std::string>& recipients)
    {
        std::string joined = first + " by " + second + " to";
        for (const std::string& recipient : recipients)
            joined += " " + recipient;
        return joined;
    }
    static ExportBetweenMetadata ExportBetweenMetadataOf(UserWindow& window, std::int64_t id)
    {
        ExportBetweenMetadata seen;
        vellumcrest_object_info info;
        EXPECT_TRUE(window.client().get_object_info(
            id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject, info));
        if (const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object()))
            seen.folders = header->GetPathFolders();
        const auto* metadata = dynamic_cast<const VellumcrestDocumentMetadata*>(info.get_metadata_object());
        if (metadata == nullptr)
            return seen;
        for (int i = 0; i < metadata->GetNoteCount(); ++i)
            seen.notes.push_back(ExportBetweenJoined(metadata->GetNote(i)->Subject.str(),
                                                     metadata->GetNoteAuthor(i),
                                                     metadata->GetNoteRecipients(i)));
        for (int i = 0; i < metadata->GetTaskCount(); ++i)
            seen.tasks.push_back(ExportBetweenJoined(metadata->GetTask(i)->Description.str(),
                                                     metadata->GetTaskAssigner(i),
                                                     metadata->GetTaskRecipients(i)));
        return seen;
    }

    // Hand-over sockets in a runtime folder of the test's own.
    HandoverRuntimeFolder runtime_;
    QProcess helper_;
};

TEST_F(InterofficeExportBetweenWindows, TwoDocumentsGoFromNorthToSouthThroughTheDialogAndTheWizard)
{
    const std::vector<QByteArray> plan_versions{"Plan, first draft\n", "Plan, second draft with more\n",
                                                GeneratedContent(300 * 1024, 21)};
    const std::vector<QByteArray> minutes_versions{"Minutes, January\n", GeneratedContent(40 * 1024, 22),
                                                   "Minutes, March\n"};
    const std::vector<InterofficeNote> notes{{"alice", CNote::kNoParent, {"alice"}},
                                             {"alice", 0, {}},
                                             {"carol", CNote::kNoParent, {"alice", "carol"}}};
    const std::vector<InterofficeTask> tasks{{"Review the plan", "alice", {"alice"}},
                                             {"Send the figures", "alice", {"alice", "carol"}}};

    std::unique_ptr<UserWindow> north = OpenWindow("alice");
    const std::int64_t plan = MakeInterofficeDocument(
        *north, {"Plan.bin", {"Projects"}, {{"alice", kManager}}, notes, plan_versions}, tasks);
    const std::int64_t minutes = MakeInterofficeDocument(
        *north, {"Minutes.bin", {"Projects"}, {{"alice", kManager}}, notes, minutes_versions}, tasks);
    ASSERT_NE(plan, 0);
    ASSERT_NE(minutes, 0);
    const ExportBetweenMetadata plan_in_north = ExportBetweenMetadataOf(*north, plan);
    ASSERT_EQ(plan_in_north.notes.size(), 3u);
    ASSERT_EQ(plan_in_north.tasks.size(), 2u);

    std::unique_ptr<UserWindow> south;
    {
        const InterofficeOfficeB office_b(*this);
        south = OpenWindow("alice", nullptr, HelperPid());
    }
    ASSERT_TRUE(south->wiring().Handover().IsListening());
    ASSERT_TRUE(Settles(south->app));
    const std::size_t south_documents_before = ExportBetweenDocumentCount(*south);

    // Alice selects both documents in north and exports them to south.
    SelectRows(*north, {plan, minutes});
    std::int64_t listed_pid = 0;
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Export to Office"))
            .Run([&listed_pid](QWidget* window) {
                auto* list = window->findChild<QTreeWidget*>(QStringLiteral("accounts"));
                ASSERT_NE(list, nullptr);
                // North itself is not listed.
                ASSERT_EQ(list->topLevelItemCount(), 1);
                EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("alice - officeb"));
                listed_pid = list->topLevelItem(0)->data(0, Qt::UserRole).toLongLong();
                list->setCurrentItem(list->topLevelItem(0));
            })
            .Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Inter-office Copy Documents"))
            .Type(QString::number(1170), QStringLiteral("Received"))
            .Press(QStringLiteral("Next >"))
            .Press(QStringLiteral("Finish"));
        RunCommand(north->app, kExportToOfficeCommand);
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait))
            << InterofficeLogLines(*south).join('\n').toStdString();
        EXPECT_EQ(listed_pid, HelperPid());
        // No "The target is busy or unavailable." nor any other question.
        EXPECT_TRUE(north->prompter.asked().empty()) << north->prompter.asked()[0].text.toStdString();
    }

    ASSERT_TRUE(ExportBetweenCopyFinished(*south)) << InterofficeLogLines(*south).join('\n').toStdString();
    // The selection went, nothing else of north's (its welcome document stays).
    EXPECT_EQ(ExportBetweenDocumentCount(*south), south_documents_before + 2);
    for (const auto& [name, versions] : {std::pair{std::string("Plan.bin"), plan_versions},
                                         std::pair{std::string("Minutes.bin"), minutes_versions}}) {
        SCOPED_TRACE(name);
        const std::int64_t copy = FindDocument(*south, name);
        ASSERT_NE(copy, 0);
        EXPECT_EQ(InterofficeVersionContents(*south, copy), versions);
        EXPECT_TRUE(WaitForLock(*south, copy, {}));
        const ExportBetweenMetadata seen = ExportBetweenMetadataOf(*south, copy);
        EXPECT_EQ(seen.folders, (std::vector<std::string>{"Received", "Projects"}));
        EXPECT_EQ(seen.notes, plan_in_north.notes);
        EXPECT_EQ(seen.tasks, plan_in_north.tasks);
    }

    // North's temporary folder is empty, and so is south's copy folder.
    const QString north_temp = QString::fromStdString(data_.path().string()) + "/alice - office/temp/";
    EXPECT_TRUE(WaitUntil([&] { return ExportBetweenEntriesBelow(north_temp).isEmpty(); }, kDocumentWait))
        << ExportBetweenEntriesBelow(north_temp).join(' ').toStdString();
    const QString south_copy = QString::fromStdString(data_.path().string()) + "/alice - officeb/copy/";
    EXPECT_TRUE(WaitUntil(
        [&] {
            QDirIterator files(south_copy, QDir::Files | QDir::Hidden | QDir::System,
                               QDirIterator::Subdirectories);
            return !files.hasNext();
        },
        kDocumentWait));

    CloseWindow(south);
    CloseWindow(north);
}

} // namespace
} // namespace vc::test::interoffice_export_between_windows_test
