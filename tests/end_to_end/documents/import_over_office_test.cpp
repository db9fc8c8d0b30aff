// Import Directory over the stand-in office: a directory's files become
// documents below the chosen folder, one after the other; with secure
// deletion the sources and the emptied tree go; and a batch cut by a
// disconnect goes on at the next login without making a document twice.
#include "documents_over_office.h"

#include "support/ui/modal_script.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace vc::test::import_over_office_test {
namespace {

class ImportOverOffice : public DocumentsOverOffice
{
protected:
    // A directory of the test's with the files (relative path, content).
    QString MakeDirectory(const std::map<QString, QByteArray>& files)
    {
        const QString root = QString::fromStdString(data_.path().string()) + "/to-import/Reports";
        for (const auto& [relative, content] : files) {
            const QString path = root + "/" + relative;
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        return root;
    }

    // Import Directory through its wizard: into "Projects", with the
    // sources wiped when asked, shared with bob when asked.
    static void ImportInto(UserWindow& window, const QString& root, bool secure_delete, bool with_bob = false)
    {
        window.wiring().Central().GetUserOptions().SetShowWarning(WarningShowFlag::Import, false);
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Import Directory"))
            .Type(QString::number(1170), QStringLiteral("Projects"));
        if (secure_delete)
            script.Tick(QStringLiteral("Securely delete original file(s)"));
        script.Press(QStringLiteral("Next >"));
        if (with_bob)
            script.Run([](QWidget* modal) {
                static_cast<CCreateWizDlg*>(modal)->SharePage()->Editor().Tree().SetShareList(
                    make_share_list({{"bob", kReader}}), true);
            });
        script.Press(QStringLiteral("Finish"));
        if (with_bob) {
            // Bob's key is not signed: alice shares with him all the same.
            script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
            window.prompter.Answer(PromptAnswer::Yes);
        }
        ASSERT_TRUE(window.documents().ImportDirectory(root, QString()));
        EXPECT_TRUE(script.finished());
    }

    // Every document the window's engine holds: name -> folders, and how
    // many of each name.
    struct Listed
    {
        std::map<std::string, std::vector<std::string>> folders;
        std::map<std::string, int> count;
    };
    static Listed ListDocuments(UserWindow& window)
    {
        Listed listed;
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(window.client().get_object_ids(1, ids));
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
                continue;
            const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
            if (document == nullptr)
                continue;
            listed.folders[document->GetDocumentName()] = document->GetPathFolders();
            ++listed.count[document->GetDocumentName()];
        }
        return listed;
    }

    // Every document of the names is there and uploaded, and no batch is left.
    static bool ImportFinished(UserWindow& window, const std::vector<std::string>& names)
    {
        return WaitUntil(
            [&] {
                std::vector<std::int64_t> batches;
                window.documents().GetStateObject().GetFileIteratorIDs(batches);
                if (!batches.empty())
                    return false;
                std::vector<std::int64_t> uploads;
                std::vector<std::string> sources;
                window.documents().GetStateObject().GetUploads(uploads, sources);
                if (!uploads.empty())
                    return false;
                const Listed listed = ListDocuments(window);
                for (const std::string& name : names)
                    if (listed.count.count(name) == 0)
                        return false;
                return true;
            },
            kDocumentWait * 4);
    }
};

const std::vector<std::string> kImportedNames = {"a.txt", "b.txt", "c.txt"};

TEST_F(ImportOverOffice, ADirectoryBecomesDocumentsBelowTheChosenFolder)
{
    const QString root = MakeDirectory({{"a.txt", "alpha"}, {"b.txt", "beta"}, {"sub/c.txt", "gamma"}});
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ImportInto(*alice, root, false, true);
    ASSERT_TRUE(ImportFinished(*alice, kImportedNames));
    // Without secure deletion the sources stay.
    EXPECT_TRUE(QFileInfo::exists(root + "/sub/c.txt"));
    CloseWindow(alice);

    // Bob, on the share list, lists the three documents in their folders.
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    for (const std::string& name : kImportedNames)
        EXPECT_NE(FindDocument(*bob, name), 0) << name;
    const Listed listed = ListDocuments(*bob);
    EXPECT_EQ(listed.folders.at("a.txt"), std::vector<std::string>{"Projects"});
    EXPECT_EQ(listed.folders.at("b.txt"), std::vector<std::string>{"Projects"});
    EXPECT_EQ(listed.folders.at("c.txt"), (std::vector<std::string>{"Projects", "sub"}));
    for (const std::string& name : kImportedNames)
        EXPECT_EQ(listed.count.at(name), 1) << name;
    CloseWindow(bob);
}

TEST_F(ImportOverOffice, SecureDeletionTakesTheSourcesAndTheEmptiedTree)
{
    const QString root = MakeDirectory({{"a.txt", "alpha"}, {"b.txt", "beta"}, {"sub/c.txt", "gamma"}});
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ImportInto(*alice, root, true);
    ASSERT_TRUE(ImportFinished(*alice, kImportedNames));
    // The wipes run on the secure-delete queue: wait for them.
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(root + "/sub"); }, kDocumentWait));
    EXPECT_FALSE(QFileInfo::exists(root + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/sub/c.txt"));
    CloseWindow(alice);
}

TEST_F(ImportOverOffice, ABatchCutByADisconnectGoesOnAtTheNextLogin)
{
    // Large enough that the batch is still running at the cut.
    const QByteArray big(24 * 1024 * 1024, 'x');
    const QString root = MakeDirectory({{"a.txt", "alpha"}, {"b.txt", big}, {"c.txt", big}});
    {
        std::unique_ptr<UserWindow> alice = OpenWindow("alice");
        ImportInto(*alice, root, false);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const Listed listed = ListDocuments(*alice);
                return listed.count.count("a.txt") == 1 && listed.count.count("b.txt") == 1;
            },
            kDocumentWait * 2));
        std::vector<std::int64_t> batches;
        alice->documents().GetStateObject().GetFileIteratorIDs(batches);
        ASSERT_EQ(batches.size(), 1u) << "the batch ended before the cut";
        // The disconnect asks when an upload is running at the cut.
        alice->prompter.Answer(PromptAnswer::Yes);
        ASSERT_TRUE(Disconnect(alice->app));
        if (alice->prompter.asked().empty())
            alice->prompter.Prompt(nullptr, QStringLiteral("the answer nothing asked for"), QString(),
                                   PromptIcon::None, PromptButtons::Ok);
        alice->app.ExitInstance(0);
    }

    // The next login asks about the upload or the batch it cut; Yes goes on
    // with the interrupted file and then the rest.
    auto alice = std::make_unique<UserWindow>("alice");
    ASSERT_TRUE(alice->app.InitInstance());
    alice->prompter.Answer(PromptAnswer::Yes);
    {
        ModalScript script;
        ASSERT_TRUE(LoginThroughWindow(alice->app, script, "alice"));
    }
    ASSERT_TRUE(ImportFinished(*alice, kImportedNames));
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_TRUE(alice->prompter.asked()[0].text.contains("resume"))
        << alice->prompter.asked()[0].text.toStdString();
    const Listed listed = ListDocuments(*alice);
    for (const std::string& name : kImportedNames)
        EXPECT_EQ(listed.count.at(name), 1) << name;
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::import_over_office_test
