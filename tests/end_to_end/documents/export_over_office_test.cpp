// Export of a folder between users over the stand-in office: bob's folder
// with a sub-folder, shared with alice, whose content alice has not yet
// downloaded. Her Export of the folder offers the download first; taking
// "Download & Export", the export runs again by itself once the last
// document is stored, writes each version below the chosen folder, and her
// read marks reach the office.
#include "documents_over_office.h"

#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/options/user_options.h"

#include <QFileDialog>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace vc::test::export_over_office_test {
namespace {

const QString kSubFolderQuestion = QStringLiteral("Do you wish to export all sub-folders as well?");

QByteArray ContentOfExported(const std::string& name)
{
    QByteArray content;
    for (int line = 0; line < 150; ++line)
        content += QByteArray::fromStdString(name + " line " + std::to_string(line) + "\n");
    return content;
}

QByteArray ReadExported(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kReader}, {"bob", kManager}};

    struct VersionState
    {
        std::uint32_t last_complete = 0;
        bool unsynchronized = false;
    };
    static VersionState VersionStateOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) ||
            info.is_uploading)
            return {};
        return {info.last_complete_version_id, info.is_unsynchronized || info.is_synchronizing};
    }

    static std::int32_t LastReadOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kPrivateData, info))
            return -1;
        const auto* data =
            dynamic_cast<const VellumcrestDocumentPrivateData*>(info.get_private_data_object());
        return data == nullptr ? -1 : data->LastReadVersion;
    }

    // Bob checks the document out and uploads its content as its first
    // version, the lock going with the upload.
    void UploadExportedContent(UserWindow& author, std::int64_t id, const std::string& name)
    {
        ASSERT_TRUE(author.documents().CheckOutDocuments({id}, 0));
        ASSERT_TRUE(WaitUntil([&] { return LockOf(author, id).here; }, kDocumentWait));
        const QByteArray content = ContentOfExported(name);
        ASSERT_NO_FATAL_FAILURE(QueueVersionUpload(author, id, QString::fromStdString(name), content, false));
        ASSERT_TRUE(WaitUntil([&] { return VersionStateOf(author, id).last_complete != 0; }, kDocumentWait))
            << name;
        ASSERT_TRUE(WaitUntil([&] { return !LockOf(author, id).here; }, kDocumentWait)) << name;
        EXPECT_TRUE(Settles(author.app));
    }

    // The folder of the path in the window's folder tree, clicked as the
    // user would; false when the tree never lists it.
    static bool ClickFolder(UserWindow& window, const QStringList& path)
    {
        shell::CHostView* host = window.wiring().Panes().HostView();
        shell::CHostTreeView* tree = host != nullptr ? host->TreeView() : nullptr;
        if (tree == nullptr)
            return false;
        QTreeWidgetItem* found = nullptr;
        const bool listed = WaitUntil(
            [&] {
                for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
                    if (shell::CHostTreeView::ItemData(*it) == shell::CHostTreeView::kFolderItemData &&
                        tree->GetItemPath(*it) == path) {
                        found = *it;
                        return true;
                    }
                }
                return false;
            },
            kDocumentWait);
        if (!listed)
            return false;
        tree->setCurrentItem(found);
        return tree->GetSelectedPath() == path;
    }

    bool Idle(UserWindow& window)
    {
        return Settles(window.app) &&
               WaitUntil([&] { return !window.wiring().Data().IsTransactionRunning(); }, kDocumentWait);
    }
};

TEST_F(ExportOverOffice, AlicesExportOfBobsFolderDownloadsFirstThenWritesEveryVersion)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::vector<std::int64_t> ids =
        MakeDocuments(*bob, {{"Plan.txt", {"Projects", "Bobs"}, shared_},
                             {"Budget.txt", {"Projects", "Bobs", "Sub"}, shared_}});
    ASSERT_EQ(ids.size(), 2u);
    UploadExportedContent(*bob, ids[0], "Plan.txt");
    UploadExportedContent(*bob, ids[1], "Budget.txt");
    CloseWindow(bob);

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    for (const std::int64_t id : ids)
        ASSERT_TRUE(WaitUntil(
            [&] {
                const VersionState state = VersionStateOf(*alice, id);
                return state.last_complete == 1 && state.unsynchronized;
            },
            kDocumentWait));
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.SetShowWarning(WarningShowFlag::Export, false);
    // The download question shows however small the download.
    options.SetItem(&COptions::StoredItems::automatic_download, false);
    ASSERT_TRUE(ClickFolder(*alice, {"Projects", "Bobs"}));

    const QString target = QString::fromStdString(data_.path().string()) + "/exported";
    ASSERT_TRUE(QDir().mkpath(target));
    const QString plan = target + "/Bobs/Plan.txt";
    const QString budget = target + "/Bobs/Sub/Budget.txt";
    bool stored_when_asked = false;
    {
        // Watches only while the export's windows may open.
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Download Required"))
            .Press(QStringLiteral("Download && Export"));
        // The folder is asked for once the export runs again, after the downloads.
        script.Expect(QStringLiteral("Select export directory...")).Run([&](QWidget* modal) {
            stored_when_asked = !VersionStateOf(*alice, ids[0]).unsynchronized &&
                                !VersionStateOf(*alice, ids[1]).unsynchronized;
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(target);
            static_cast<QDialog*>(dialog)->accept();
        });
        alice->prompter.Answer(PromptAnswer::Yes);
        bool written = false;
        // Handed over to the downloads: nothing is written yet.
        EXPECT_TRUE(alice->documents().ExportCommand(QString(), &written));
        EXPECT_FALSE(written);
        ASSERT_EQ(alice->prompter.asked().size(), 1u);
        EXPECT_EQ(alice->prompter.asked()[0].text, kSubFolderQuestion);
        ASSERT_EQ(script.answered(), 1);

        ASSERT_TRUE(WaitUntil([&] { return ReadExported(budget) == ContentOfExported("Budget.txt"); },
                              kDocumentWait));
        EXPECT_TRUE(script.finished());
    }
    // The folder's first name stays out; its sub-folder comes along.
    EXPECT_TRUE(stored_when_asked);
    EXPECT_EQ(ReadExported(plan), ContentOfExported("Plan.txt"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Bobs"});
    for (const std::int64_t id : ids)
        EXPECT_TRUE(WaitUntil([&] { return LastReadOf(*alice, id) == 1; }, kDocumentWait)) << id;
    ASSERT_TRUE(Idle(*alice));
    EXPECT_EQ(alice->prompter.asked().size(), 1u);
    CloseWindow(alice);

    // A fresh login: the office kept her read marks.
    alice = OpenWindow("alice");
    for (const std::int64_t id : ids) {
        ASSERT_EQ(FindDocument(*alice, id == ids[0] ? "Plan.txt" : "Budget.txt"), id);
        EXPECT_TRUE(WaitUntil([&] { return LastReadOf(*alice, id) == 1; }, kDocumentWait)) << id;
    }
    CloseWindow(alice);
}

// A name bob chose that is a single name but no file name here
// (past the 255 bytes of one name), among good documents of the folder.
TEST_F(ExportOverOffice, ALongNameFromBobNeverStopsOrUndoesTheExportOfTheRest)
{
    const std::string long_name = std::string(252, 'L') + ".txt";
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::vector<std::int64_t> ids = MakeDocuments(*bob, {{"A.txt", {"Projects", "Bobs"}, shared_},
                                                               {long_name, {"Projects", "Bobs"}, shared_},
                                                               {"Z.txt", {"Projects", "Bobs"}, shared_}});
    ASSERT_EQ(ids.size(), 3u);
    UploadExportedContent(*bob, ids[0], "A.txt");
    {
        // No work file can carry the long name: the lock is taken directly and
        // the version uploaded from a file of a short name.
        auto lock = std::make_unique<Action>();
        lock->SetLock(bob->pump().NewOwnerID(), 1, {ids[1]});
        ASSERT_TRUE(bob->pump().EnqueueAction(std::move(lock), true));
        bob->pump().PostPumpActions();
        ASSERT_TRUE(WaitUntil([&] { return LockOf(*bob, ids[1]).here; }, kDocumentWait));
        ASSERT_NO_FATAL_FAILURE(
            QueueVersionUpload(*bob, ids[1], QStringLiteral("long.txt"), ContentOfExported("long"), false));
        ASSERT_TRUE(
            WaitUntil([&] { return VersionStateOf(*bob, ids[1]).last_complete != 0; }, kDocumentWait));
        ASSERT_TRUE(WaitUntil([&] { return !LockOf(*bob, ids[1]).here; }, kDocumentWait));
        EXPECT_TRUE(Settles(bob->app));
    }
    UploadExportedContent(*bob, ids[2], "Z.txt");
    CloseWindow(bob);

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    for (const std::int64_t id : ids)
        ASSERT_TRUE(WaitUntil([&] { return VersionStateOf(*alice, id).last_complete == 1; }, kDocumentWait));
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.SetShowWarning(WarningShowFlag::Export, false);
    options.SetItem(&COptions::StoredItems::automatic_download, false);
    ASSERT_TRUE(ClickFolder(*alice, {"Projects", "Bobs"}));
    const QString target = QString::fromStdString(data_.path().string()) + "/exported";
    ASSERT_TRUE(QDir().mkpath(target));
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Download Required"))
            .Press(QStringLiteral("Download && Export"));
        script.Expect(QStringLiteral("Select export directory...")).Run([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(target);
            static_cast<QDialog*>(dialog)->accept();
        });
        // No sub-folder question: the one answer is for what the export tells at its end.
        alice->prompter.Answer(PromptAnswer::Ok);
        bool written = false;
        alice->documents().ExportCommand(QString(), &written);
        ASSERT_TRUE(WaitUntil([&] { return script.finished() && alice->prompter.asked().size() >= 1; },
                              kDocumentWait));
        ASSERT_TRUE(Idle(*alice));
    }
    EXPECT_EQ(ReadExported(target + "/Bobs/A.txt"), ContentOfExported("A.txt"));
    EXPECT_EQ(ReadExported(target + "/Bobs/Z.txt"), ContentOfExported("Z.txt"));
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::export_over_office_test
