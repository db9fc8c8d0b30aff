// Import Directory over the stand-in office: a directory's files become
// documents below the chosen folder, one after the other; with secure
// deletion the sources and the emptied tree go; a batch cut by a
// disconnect goes on at the next login without making a document twice;
// files whose id another document holds are asked about with the real
// reason, in a new batch and in a resumed one; and names no other user
// should meet are left out and named.
#include "documents_over_office.h"

#include "support/ui/modal_script.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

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

    // A directory of the test's under its own name, its files written with
    // their names as raw bytes (relative path -> content).
    std::string MakeRawDirectory(const std::string& directory,
                                 const std::map<std::string, std::string>& files)
    {
        const std::filesystem::path root = data_.path() / "to-import" / directory;
        for (const auto& [relative, content] : files) {
            const std::filesystem::path path = root / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
        }
        std::filesystem::create_directories(root);
        return root.string();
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
        EXPECT_TRUE(ForEachDocument(window, [&](std::int64_t, const VellumcrestDocument& document) {
            listed.folders[document.GetDocumentName()] = document.GetPathFolders();
            ++listed.count[document.GetDocumentName()];
        }));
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

// A file's document path below "Projects" as a question shows it.
QString ShownInProjects(const std::string& relative)
{
    std::string shown = "\\Projects\\" + relative;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return QString::fromStdString(shown);
}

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
    std::unique_ptr<UserWindow> alice;
    ASSERT_NO_FATAL_FAILURE(ReopenAnsweringYes("alice", alice));
    ASSERT_TRUE(ImportFinished(*alice, kImportedNames));
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_TRUE(alice->prompter.asked()[0].text.contains("resume"))
        << alice->prompter.asked()[0].text.toStdString();
    const Listed listed = ListDocuments(*alice);
    for (const std::string& name : kImportedNames)
        EXPECT_EQ(listed.count.at(name), 1) << name;
    CloseWindow(alice);
}

// The unique id folds case and runs folders and name together: a file whose
// id a document of another path or case already holds is asked about with
// that reason and both paths, never as "the same path and name"; Yes leaves
// it out and the batch goes on.
TEST_F(ImportOverOffice, AFileWhoseIdAnotherPathHoldsIsAskedAboutWithTheRealReason)
{
    struct Collision
    {
        std::string first;
        std::string second;
        const char* reason;
    };
    const Collision table[] = {
        {"Notes.txt", "notes.txt", "only in upper and lower case"},
        {"x/ab/c.txt", "xa/b/c.txt", "has the same identity"},
    };
    std::map<std::string, std::string> files;
    for (const Collision& row : table) {
        files[row.first] = "first";
        files[row.second] = "second";
    }
    const std::string root = MakeRawDirectory("Colliding", files);
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    alice->prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Yes);
    ImportInto(*alice, QString::fromStdString(root), false);
    ASSERT_TRUE(ImportFinished(*alice, {}));
    ASSERT_TRUE(WaitUntil([&] { return alice->prompter.asked().size() == 2; }, kDocumentWait));

    const Listed listed = ListDocuments(*alice);
    for (const Collision& row : table) {
        SCOPED_TRACE(row.first + " beside " + row.second);
        // One of the two became a document; the question named the other.
        const auto asked =
            std::find_if(alice->prompter.asked().begin(), alice->prompter.asked().end(),
                         [&](const AskedPrompt& prompt) { return prompt.text.contains(row.reason); });
        ASSERT_NE(asked, alice->prompter.asked().end());
        EXPECT_FALSE(asked->text.contains("same path and name")) << asked->text.toStdString();
        EXPECT_TRUE(asked->text.contains(ShownInProjects(row.first))) << asked->text.toStdString();
        EXPECT_TRUE(asked->text.contains(ShownInProjects(row.second))) << asked->text.toStdString();
    }
    EXPECT_EQ(listed.count.at("c.txt"), 1);
    EXPECT_EQ(listed.count.count("Notes.txt") + listed.count.count("notes.txt"), 1u);
    CloseWindow(alice);
}

// A batch resumed after a restart takes a file whose document exists as
// made before the restart only when that document has the file's very
// folders and name; a document that merely shares its id is asked about,
// and the file is named and left out, never counted as made.
TEST_F(ImportOverOffice, AResumedBatchCountsOnlyTheSamePathAsMadeBeforeTheRestart)
{
    const std::string first = MakeRawDirectory("First", {{"notes.txt", "held"}, {"x/ab/c.txt", "held"}});
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ImportInto(*alice, QString::fromStdString(first), false);
    // The settings of a real batch, for the batches resumed below.
    std::vector<std::int64_t> batches;
    alice->documents().GetStateObject().GetFileIteratorIDs(batches);
    ASSERT_EQ(batches.size(), 1u);
    VellumcrestFileIterator* running = nullptr;
    DocumentCreateSettings* running_settings = nullptr;
    alice->documents().GetStateObject().GetFileIteratorInfo(batches[0], running, running_settings);
    ASSERT_NE(running_settings, nullptr);
    const DocumentCreateSettings settings = *running_settings;
    ASSERT_TRUE(ImportFinished(*alice, {"notes.txt", "c.txt"}));

    struct Resumed
    {
        std::string directory;
        std::string file;
        const char* reason; // nullptr: the document the batch made
    };
    const Resumed table[] = {
        {"CaseOnly", "Notes.txt", "only in upper and lower case"},
        {"Joined", "xa/b/c.txt", "has the same identity"},
        {"SamePath", "notes.txt", nullptr},
    };
    for (const Resumed& row : table) {
        SCOPED_TRACE(row.directory);
        const std::string root = MakeRawDirectory(row.directory, {{row.file, "new"}});
        auto iterator =
            std::make_unique<VellumcrestFileIterator>(root, true, std::vector<std::string>{"Projects"});
        ASSERT_EQ(iterator->GetPathCount(), 1);
        // The batch as a restart finds it: at its file, whose create was queued.
        iterator->AdvanceIndex();
        const std::int64_t batch = alice->documents().GetStateObject().AddFileIterator(
            std::move(iterator), std::make_unique<DocumentCreateSettings>(settings));
        const std::size_t asked_before = alice->prompter.asked().size();
        if (row.reason != nullptr)
            alice->prompter.Answer(PromptAnswer::Yes);
        EXPECT_FALSE(alice->documents().ImportNextFile(batch, 0, true));
        const std::vector<AskedPrompt>& asked = alice->prompter.asked();
        if (row.reason == nullptr) {
            EXPECT_EQ(asked.size(), asked_before);
        } else {
            ASSERT_EQ(asked.size(), asked_before + 1) << "the file was counted as made before the restart";
            EXPECT_TRUE(asked.back().text.contains(row.reason)) << asked.back().text.toStdString();
            EXPECT_TRUE(asked.back().text.contains(ShownInProjects(row.file)))
                << asked.back().text.toStdString();
        }
        std::vector<std::int64_t> left;
        alice->documents().GetStateObject().GetFileIteratorIDs(left);
        EXPECT_TRUE(left.empty());
    }
    const Listed listed = ListDocuments(*alice);
    EXPECT_EQ(listed.count.at("notes.txt"), 1);
    EXPECT_EQ(listed.count.count("Notes.txt"), 0u);
    EXPECT_EQ(listed.count.at("c.txt"), 1);
    CloseWindow(alice);
}

// Names that would break other users' lists (a line break, a tab, ESC, DEL,
// a C1 control), a name holding "\", a pipe and a link are left out of a
// directory's import; one notice names each, made safe to show, and the
// rest is imported.
TEST_F(ImportOverOffice, NamesNoOtherUserShouldMeetAreLeftOutAndNamed)
{
    struct LeftOut
    {
        std::string name;
        const char* shown; // UTF-8, as the notice shows it
    };
    const LeftOut table[] = {
        {"line\nbreak.txt", "line\xEF\xBF\xBD"
                            "break.txt"},
        {"tab\tname.txt", "tab\xEF\xBF\xBDname.txt"},
        {"esc\x1B.txt", "esc\xEF\xBF\xBD.txt"},
        {"del\x7F.txt", "del\xEF\xBF\xBD.txt"},
        {"next\xC2\x85line.txt", "next\xEF\xBF\xBDline.txt"},
        {"back\\slash.txt", "back\\slash.txt"},
    };
    std::map<std::string, std::string> files{{"ok.txt", "fine"}};
    for (const LeftOut& row : table)
        files[row.name] = "refused";
    const std::string root = MakeRawDirectory("Hostile", files);
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(root + "/ok.txt", root + "/link.txt");

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    alice->prompter.Answer(PromptAnswer::Ok);
    ImportInto(*alice, QString::fromStdString(root), false);
    ASSERT_TRUE(ImportFinished(*alice, {"ok.txt"}));
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    const QString notice = alice->prompter.asked()[0].text;
    EXPECT_TRUE(notice.contains("left out")) << notice.toStdString();
    for (const LeftOut& row : table)
        EXPECT_TRUE(notice.contains(QString::fromUtf8(row.shown))) << row.shown << "\n"
                                                                   << notice.toStdString();
    EXPECT_TRUE(notice.contains("pipe (a pipe)")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("link.txt (a symbolic link)")) << notice.toStdString();
    // One line a file: no name breaks its line, and no control character is shown.
    EXPECT_EQ(notice.split(QLatin1Char('\n')).size(), static_cast<qsizetype>(std::size(table)) + 4)
        << notice.toStdString();
    for (const char16_t control : {u'\t', u'\x1B', u'\x7F', u'\x85'})
        EXPECT_FALSE(notice.contains(QChar(control))) << static_cast<int>(control);

    const Listed listed = ListDocuments(*alice);
    EXPECT_EQ(listed.count.at("ok.txt"), 1);
    for (const LeftOut& row : table)
        EXPECT_EQ(listed.count.count(row.name), 0u) << row.shown;
    EXPECT_EQ(listed.count.count("pipe"), 0u);
    EXPECT_EQ(listed.count.count("link.txt"), 0u);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::import_over_office_test
