// Copying documents to another running client: two hand-over channels of
// this process (the second named after a process that lives as long as we
// do), a sending side whose documents area writes a real package of two
// documents, and a receiving side that checks the named folder and package
// before it moves exactly the package's files into a folder of its copy
// folder. Also the export dialog's list and choice, and the export modes.
#include "inter_office_package_fixtures.h"
#include "support/fifo_unblocker.h"
#include "support/log_capture.h"
#include "support/shell/fake_areas.h"
#include "support/ui/handover_runtime.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/inter_office/inter_office_package_files.h"
#include "ui/shell/central/inter_office_handover.h"
#include "ui/shell/dialogs/inter_office_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {
namespace {

using vc::shell::CInterOfficeDialog;
using vc::shell::HandoverAnswers;
using vc::shell::HandoverServer;
using vc::shell::InterOfficeHandover;
using vc::shell::InterOfficeHandoverPorts;

// The refusal cases expect this same text whatever check failed, so the sending user is not told
// the receiver's reason.
const QString kBusy = QStringLiteral("The target is busy or unavailable.");

// The folder has to exist already, since opening a file does not create one. The file is closed,
// and its bytes written out, when the function returns.
void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the sender's package folder gets besides a good package, or instead.
enum class PackageFault {
    None,
    NoPackageFile,
    DamagedPackageFile,
    VersionFileIsLink,
    // The first or second version folder ("00", "00/00") a link to a folder
    // of the user's that holds a file under a version file's name.
    VersionFolderIsLink,
    VersionSubFolderIsLink,
    // A plain open of a FIFO for reading waits until somebody opens it for writing, so a receiver
    // that does not look at the file's kind would hang here instead of refusing.
    PackageFileIsFifo,
    VersionFileIsFifo,
};

// The sending office's documents: a package of two documents with three
// versions each, and a file the package does not name.
class HandoverPackageWriter : public FakeDocumentsArea
{
public:
    PackageFault fault = PackageFault::None;
    // Where the link faults lead. The file fault links to this file itself, the two folder faults
    // use just the folder it lies in.
    QString outside_file;
    // Stays -1 until the area is asked for a package, which shows whether the sender got that far.
    // It is atomic because the send goes through OffThread while the test reads it.
    std::atomic<int> last_mode{-1};
    // The FIFO a case puts in a file's place, kept from hanging the test.
    std::optional<FifoUnblocker> fifo;

    // Writes a complete package first and then spoils the one thing the fault names. Success is
    // reported through done, which stays untouched if the package file cannot be stored; the
    // return value is false either way.
    bool DoInterOfficeCopySend(std::uint32_t mode, const QString& folder, bool& done) override
    {
        last_mode = static_cast<int>(mode);
        const std::string path = QFile::encodeName(folder).toStdString();
        VellumcrestInterOfficeDocuments package;
        // Runs on across the documents: the first gets the files 1 to 3, the second 4 to 6.
        std::uint32_t k = 1;
        for (int document = 0; document < 2; ++document) {
            std::vector<PackageVersion> versions;
            for (int version = 0; version < 3; ++version, ++k)
                versions.push_back({InterOfficeVersionFileName(k), version > 0, "v"});
            package.Add(MakeEntry(versions));
        }
        for (const std::string& relative : package.GetVersionRelativePaths()) {
            const QString file = folder + QString::fromStdString(relative);
            QDir().mkpath(QFileInfo(file).path());
            // Each version file holds its own relative path, so a test can tell after the move
            // that the right bytes arrived under the right name.
            WriteText(file, QByteArray::fromStdString(relative));
        }
        WriteText(folder + "extra.txt", "not named");
        if (fault == PackageFault::VersionFileIsLink) {
            const QString first = folder + QString::fromStdString(package.GetVersionRelativePaths().front());
            // Linking fails if the name exists, so the good file is taken away first.
            QFile::remove(first);
            QFile::link(outside_file, first);
        }
        if (fault == PackageFault::VersionFolderIsLink) {
            // The whole tree below "00" goes. Through the link, 00/00/00000001 then leads to
            // 00/00000001 in the outside folder.
            QDir(folder + "00").removeRecursively();
            QFile::link(QFileInfo(outside_file).path(), folder + "00");
        }
        if (fault == PackageFault::VersionSubFolderIsLink) {
            QDir(folder + "00/00").removeRecursively();
            // Here "00" stays a real folder and the link sits one level lower, pointing at the
            // outside folder's "00". The path ends at the same outside file as in the case before.
            QFile::link(QFileInfo(outside_file).path() + "/00", folder + "00/00");
        }
        if (fault == PackageFault::VersionFileIsFifo) {
            const QString first = folder + QString::fromStdString(package.GetVersionRelativePaths().front());
            QFile::remove(first);
            fifo.emplace(QFile::encodeName(first).toStdString());
        }
        // StoreToFile stands inside the last condition, so it runs for the faults not named in
        // this chain, the link faults among them: those packages have a good documents.dat and
        // fail on their version files alone.
        if (fault == PackageFault::DamagedPackageFile)
            WriteText(folder + "documents.dat", "\x01garbage");
        else if (fault == PackageFault::PackageFileIsFifo)
            fifo.emplace(QFile::encodeName(folder + "documents.dat").toStdString());
        else if (fault != PackageFault::NoPackageFile && !package.StoreToFile(path))
            return false;
        done = true;
        return false;
    }
};

// The receiving office's documents: the real package check, and the copy's
// start recorded.
class HandoverPackageReceiver : public FakeDocumentsArea
{
public:
    QStringList started;

    // Uses the real listing, so a damaged package is refused here for the same reason as in the
    // application.
    bool PackageFiles(const QString& folder, QStringList& relative_paths) override
    {
        return ListInterOfficePackageFiles(folder, relative_paths);
    }
    bool ReceiveInterOfficeCopy(const QString& package_folder) override
    {
        started.append(package_folder);
        return true;
    }
};

// North sends and south receives, both within this process. Send asks south's channel whether it
// is ready, has north's area write a package into a temporary folder, and names that folder to
// south. South's answer runs AcceptInterOfficeCopy, which checks the package and moves its files.
// Folder and prompt actions go through ports that record what was done, so a test can spoil one
// part and look at both sides.
class InterOfficeHandoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(north_root_.isValid() && south_root_.isValid());
        copy_root_ = south_root_.path() + "/copy/";
        ASSERT_TRUE(QDir().mkpath(copy_root_));
        ASSERT_TRUE(north_.Listen(runtime_.path()));
        // The sender finds south by this process id. It has to differ from our own, under which
        // north listens, and belong to a running process.
        ASSERT_TRUE(south_.Listen(runtime_.path(), SouthPid()));
        HandoverAnswers answers;
        answers.names = [] { return std::string("alice - south"); };
        // Reads the member when asked, so a case can change it after the setup.
        answers.ready = [this] { return south_ready_; };
        // As the main window does: only a ready window takes a package.
        answers.copy = [this](const QByteArray& folder) {
            if (!south_ready_)
                return false;
            const bool accepted = receiver_->AcceptInterOfficeCopy(folder);
            // Taken after the package was accepted but before the answer goes back. A copy started
            // directly inside the accept would already count as 1 here.
            started_before_answer_ = south_documents_.started.size();
            return accepted;
        };
        south_.SetAnswers(answers);
        sender_ = std::make_unique<InterOfficeHandover>(SenderPorts());
        receiver_ = std::make_unique<InterOfficeHandover>(ReceiverPorts());
    }

    static std::int64_t SouthPid() { return static_cast<std::int64_t>(::getppid()); }

    InterOfficeHandoverPorts SenderPorts()
    {
        InterOfficeHandoverPorts ports{north_documents_, north_prompter_};
        ports.runtime_folder = runtime_.path();
        ports.own_pid = QCoreApplication::applicationPid();
        ports.make_temp_folder = [this] { return NextTempFolder(); };
        ports.make_copy_folder = [] { return QString(); };
        // Really deletes the folder besides noting it, so that a test can check both the request
        // and the result.
        ports.delete_folder = [this](const QString& folder) {
            deleted_.append(folder);
            QDir(folder).removeRecursively();
        };
        ports.secure_delete_file = [](const QString& file) { QFile::remove(file); };
        return ports;
    }

    // The mirror of the sender's ports: this side makes copy folders and needs no temporary one,
    // so that port returns an empty path.
    InterOfficeHandoverPorts ReceiverPorts()
    {
        InterOfficeHandoverPorts ports{south_documents_, south_prompter_};
        ports.runtime_folder = runtime_.path();
        ports.own_pid = SouthPid();
        ports.make_temp_folder = [] { return QString(); };
        ports.make_copy_folder = [this] {
            // The path ends in a slash because file names are appended to it directly. The root is
            // read at the time of the call, which lets a test move it to another file system.
            const QString folder = copy_root_ + QStringLiteral("COPY%1/").arg(++copies_);
            QDir().mkpath(folder);
            return folder;
        };
        ports.delete_folder = [](const QString& folder) { QDir(folder).removeRecursively(); };
        ports.secure_delete_file = [](const QString& file) { QFile::remove(file); };
        ports.bring_forward = [this] { ++brought_forward_; };
        return ports;
    }

    // The sender's next temporary folder; a case may choose another.
    QString NextTempFolder()
    {
        // Asked anew on each send, so a case can choose a folder with a relative path, a link in
        // it or wider rights.
        if (temp_folder_override_)
            return temp_folder_override_();
        const QString folder = north_root_.path() + QStringLiteral("/temp/TEMP%1/").arg(++temps_);
        QDir().mkpath(folder);
        return folder;
    }

    bool Send(std::uint32_t mode = 0)
    {
        return OffThread([this, mode] { return sender_->SendInterOfficeExport(SouthPid(), mode); });
    }

    QStringList CopyRootEntries() const
    {
        // The System and Hidden filters make links that lead nowhere, FIFOs and dot files count
        // too; otherwise such a leftover of a refused package would pass as an empty folder.
        return QDir(copy_root_)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }

    // Members are destroyed in reverse order. The two hand-over objects refer to the documents
    // areas and prompters through their ports, so they stand after them and go first.
    HandoverRuntimeFolder runtime_;
    QTemporaryDir north_root_;
    QTemporaryDir south_root_;
    QString copy_root_;
    HandoverServer north_;
    HandoverServer south_;
    HandoverPackageWriter north_documents_;
    HandoverPackageReceiver south_documents_;
    ScriptedPrompter north_prompter_;
    ScriptedPrompter south_prompter_;
    std::unique_ptr<InterOfficeHandover> sender_;
    std::unique_ptr<InterOfficeHandover> receiver_;
    bool south_ready_ = true;
    std::function<QString()> temp_folder_override_;
    QStringList deleted_;
    int temps_ = 0;
    int copies_ = 0;
    int brought_forward_ = 0;
    // Starts at -1, so the 0 a test expects also proves that a package was accepted.
    qsizetype started_before_answer_ = -1;
};

TEST_F(InterOfficeHandoverTest, AHandOverMovesExactlyThePackageFilesAndStartsTheCopyAfterTheAnswer)
{
    ASSERT_TRUE(Send(1));
    EXPECT_EQ(north_documents_.last_mode, 1);
    EXPECT_TRUE(north_prompter_.asked().empty());

    ASSERT_EQ(CopyRootEntries(), QStringList{"COPY1"});
    const QString copy = copy_root_ + "COPY1/";
    QStringList moved;
    // Lists the files by reading the moved documents.dat, so the package has to be whole at its
    // new place and not just present.
    ASSERT_TRUE(ListInterOfficePackageFiles(copy, moved));
    EXPECT_EQ(moved.size(), 7); // "documents.dat" and six versions
    for (const QString& file : moved)
        EXPECT_TRUE(QFileInfo(copy + file).isFile()) << file.toStdString();
    // The package does not name this file, so the receiver leaves it behind although it lay in the
    // same folder.
    EXPECT_FALSE(QFileInfo::exists(copy + "extra.txt"));

    // The copy starts from the event loop, once the sender has its answer.
    EXPECT_EQ(started_before_answer_, 0);
    // The start comes after the answer and so may not have happened when Send returns; the test
    // has to wait for it before reading the list.
    ASSERT_TRUE(WaitUntil([this] { return !south_documents_.started.isEmpty(); }, 5000));
    EXPECT_EQ(south_documents_.started, QStringList{copy});
    EXPECT_EQ(brought_forward_, 1);

    // The sender's temporary folder is gone, the unnamed file with it.
    ASSERT_EQ(deleted_.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(deleted_.front()));
}

struct RefusalCase
{
    const char* name;
    PackageFault fault;
    // Makes the case's folder below the sender's root; null: the usual one.
    std::function<QString(const QString& root)> folder;
    // False stands for a receiving window that cannot take a package now; the package itself is
    // good in that case.
    bool ready = true;
};

TEST_F(InterOfficeHandoverTest, EveryRefusalMovesNothingAndTheSenderReportsTheTargetBusy)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + "/secret";
    WriteText(outside, "outside");
    // Where a version folder linked to the user's folder leads.
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + "/00"));
    // Both folder links make 00/00/00000001 lead to this file. If the receiver followed them, it
    // would move or wipe a file the user owns.
    const QString outside_version = elsewhere.path() + "/00/00000001";
    WriteText(outside_version, "outside");
    // The rights are set by chmod because those given by mkpath depend on the umask of whoever
    // runs the test.
    const auto made = [](const QString& folder, mode_t mode) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), mode);
        return folder;
    };
    const std::vector<RefusalCase> cases = {
        {"target not ready", PackageFault::None, nullptr, false},
        {"relative path", PackageFault::None,
         [&](const QString& root) {
             // The folder itself is in order and private. What has to be refused is the relative
             // path, which the two sides could resolve from different places.
             made(root + "/relative/TEMP/", 0700);
             return QDir::current().relativeFilePath(root + "/relative/TEMP") + "/";
         }},
        {"path through a link", PackageFault::None,
         [&](const QString& root) {
             // The real folder is good as well; just the way to it leads through a link, which its
             // owner could point elsewhere later.
             made(root + "/real/TEMP/", 0700);
             QFile::link(root + "/real", root + "/link");
             return root + "/link/TEMP/";
         }},
        {"folder writable by the group", PackageFault::None,
         [&](const QString& root) { return made(root + "/shared/TEMP/", 0770); }},
        {"no documents.dat", PackageFault::NoPackageFile, nullptr},
        {"damaged documents.dat", PackageFault::DamagedPackageFile, nullptr},
        {"named version file is a link", PackageFault::VersionFileIsLink, nullptr},
        {"version folder is a link", PackageFault::VersionFolderIsLink, nullptr},
        {"version sub-folder is a link", PackageFault::VersionSubFolderIsLink, nullptr},
        {"documents.dat a FIFO nobody writes to", PackageFault::PackageFileIsFifo, nullptr},
        {"named version file a FIFO", PackageFault::VersionFileIsFifo, nullptr},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        south_ready_ = c.ready;
        north_documents_.fault = c.fault;
        north_documents_.outside_file = outside;
        north_documents_.last_mode = -1;
        // The inner function refers to this round's case and folder, which both live until the
        // send is over; the next round replaces it.
        temp_folder_override_ = c.folder ? std::function<QString()>([&] { return c.folder(root.path()); })
                                         : std::function<QString()>();
        north_prompter_.Answer(PromptAnswer::Ok);
        // The prompter keeps its list over the rounds, so a single new question is counted from
        // here.
        const std::size_t asked_before = north_prompter_.asked().size();
        const LogCapture log;

        EXPECT_FALSE(Send());
        ASSERT_EQ(north_prompter_.asked().size(), asked_before + 1);
        EXPECT_EQ(north_prompter_.asked().back().text, kBusy);
        EXPECT_TRUE(CopyRootEntries().isEmpty()) << CopyRootEntries().join(' ').toStdString();
        // A start is posted to the event loop, so the loop has to turn once before its absence
        // means anything.
        QCoreApplication::processEvents();
        EXPECT_TRUE(south_documents_.started.isEmpty());
        // A target that is not ready is asked before anything is written.
        EXPECT_EQ(north_documents_.last_mode == -1, !c.ready);
        // The first file is the target of the file link, the second that of the folder links. Both
        // have to be there still with their content, neither moved nor wiped.
        for (const QString& file : {outside, outside_version}) {
            QFile untouched(file);
            ASSERT_TRUE(untouched.open(QIODevice::ReadOnly)) << file.toStdString();
            EXPECT_EQ(untouched.readAll(), QByteArray("outside"));
        }
        if (c.fault == PackageFault::PackageFileIsFifo)
            EXPECT_TRUE(
                log.contains_prefix("VellumcrestInterOfficeDocuments::LoadFromFile: open file failed - "));
        // Ends this round's FIFO, so the next case starts with none in place.
        north_documents_.fifo.reset();
    }
}

// The copy folder on another file system: each file is copied and its source
// wiped, and a version folder linked elsewhere still takes nothing from there.
TEST_F(InterOfficeHandoverTest, AcrossFileSystemsTheFilesAreCopiedAndWipedAndALinkedFolderRefused)
{
    QTemporaryDir shared_memory(QStringLiteral("/dev/shm/vc-handover-XXXXXX"));
    if (!shared_memory.isValid())
        GTEST_SKIP() << "no /dev/shm to write to";
    struct stat memory_status
    {
    };
    struct stat root_status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(shared_memory.path()).constData(), &memory_status), 0);
    ASSERT_EQ(::stat(QFile::encodeName(north_root_.path()).constData(), &root_status), 0);
    // A rename works within one file system. With equal device numbers the files would be moved
    // that way, and the copying and wiping would not be tested.
    if (memory_status.st_dev == root_status.st_dev)
        GTEST_SKIP() << "the sender's folder and /dev/shm share one file system";
    copy_root_ = shared_memory.path() + "/copy/";
    ASSERT_TRUE(QDir().mkpath(copy_root_));
    QStringList wiped;
    InterOfficeHandoverPorts ports = ReceiverPorts();
    ports.secure_delete_file = [&wiped](const QString& file) {
        wiped.append(file);
        QFile::remove(file);
    };
    // South's answer calls through this member, so from here on its packages go to the new
    // receiver and the new root.
    receiver_ = std::make_unique<InterOfficeHandover>(std::move(ports));

    ASSERT_TRUE(Send());
    const QString copy = copy_root_ + "COPY1/";
    QStringList moved;
    ASSERT_TRUE(ListInterOfficePackageFiles(copy, moved));
    ASSERT_EQ(moved.size(), 7);
    // Six version files and documents.dat: each source is wiped once its copy has arrived, since a
    // copy, unlike a rename, leaves the source behind.
    EXPECT_EQ(wiped.size(), 7);
    for (const QString& file : moved) {
        QFile arrived(copy + file);
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << file.toStdString();
        // The version files hold their own relative path as text. The package file has another
        // format and was already proved by the listing.
        if (file != "documents.dat")
            EXPECT_EQ(arrived.readAll(), file.toUtf8()) << file.toStdString();
    }
    ASSERT_TRUE(WaitUntil([this] { return !south_documents_.started.isEmpty(); }, 5000));

    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + "/00"));
    const QString users = elsewhere.path() + "/00/00000001";
    WriteText(users, "the user's own file");
    north_documents_.fault = PackageFault::VersionFolderIsLink;
    // This file is not created. The folder fault takes just its folder from the path, and the file
    // at risk is the one made above.
    north_documents_.outside_file = elsewhere.path() + "/secret";
    north_prompter_.Answer(PromptAnswer::Ok);
    wiped.clear();

    EXPECT_FALSE(Send());
    // The first copy is still there and the refused one leaves no COPY2 behind.
    EXPECT_EQ(CopyRootEntries(), QStringList{"COPY1"});
    // A wipe under this path would go through the linked folder and destroy the user's file, even
    // if nothing had been copied from it.
    for (const QString& file : wiped)
        EXPECT_FALSE(file.endsWith("/00/00/00000001")) << file.toStdString();
    QFile untouched(users);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray("the user's own file"));
}

TEST(InterOfficeExportMode, AllOrTheSelectedFolderOrTheSelectedRows)
{
    struct ModeCase
    {
        bool all;
        bool tree_selection;
        std::uint32_t mode;
    };
    // The request for all documents wins over the tree selection, so both of its rows give 2.
    // Without it a selection in the tree gives 1 and the selected rows give 0.
    const ModeCase cases[] = {{true, true, 2}, {true, false, 2}, {false, true, 1}, {false, false, 0}};
    for (const ModeCase& c : cases) {
        FakeDocumentsArea documents;
        documents.answers["IsDocumentTreeSelection"] = c.tree_selection;
        ScriptedPrompter prompter;
        InterOfficeHandover handover(InterOfficeHandoverPorts{documents, prompter});
        EXPECT_EQ(handover.ExportMode(c.all), c.mode) << c.all << c.tree_selection;
    }
}

TEST(InterOfficeDialog, ListsOnlyAccountTitlesOfTwoWordsAndChoosesByDoubleClick)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    ModalScript modal;
    modal.Expect("Vellumcrest - Export to Office").Run([](QWidget* window) {
        auto* list = window->findChild<QTreeWidget*>("accounts");
        ASSERT_NE(list, nullptr);
        // Two of the five titles pass. "carol smith" is one word too long, the empty title has no
        // account, and "dave - " lacks the part after the dash. The others keep their order.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "bob - south");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "alice - west");
        list->setCurrentItem(list->topLevelItem(1));
        // The signal is sent by hand after the row was made current, as it is by the time of a
        // real double click.
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    });
    CInterOfficeDialog dialog(nullptr, [](CInterOfficeDialog::PeerNames& peers) {
        peers = {{101, "carol smith - office"},
                 {102, "bob - south"},
                 {103, ""},
                 {104, "dave - "},
                 {105, "alice - west"}};
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    // The result is the process id that belongs to the chosen row, not its index 1 in the
    // shortened list.
    EXPECT_EQ(dialog.ChosenPeer(), 105);
}

TEST(InterOfficeDialog, OkWithoutAnAccountShowsTheBalloonAndAFailedListingCancels)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    {
        ModalScript modal;
        // The OK press must not close the dialog when no account is chosen: the script still finds
        // the window afterwards, sees the balloon in it and has to press Cancel.
        modal.Expect("Vellumcrest - Export to Office")
            .Press("OK")
            .Run([](QWidget* window) {
                const auto balloons = window->findChildren<CBalloonHelp*>();
                ASSERT_FALSE(balloons.isEmpty());
            })
            .Press("Cancel");
        CInterOfficeDialog dialog(nullptr, [](CInterOfficeDialog::PeerNames&) { return true; });
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        EXPECT_EQ(dialog.ChosenPeer(), -1);
    }
    // The script ended with the block above, so nobody would press a button here. The failed
    // listing has to end the dialog with Cancel by itself.
    CInterOfficeDialog failed(nullptr, [](CInterOfficeDialog::PeerNames&) { return false; });
    EXPECT_EQ(failed.DoModal(), kIdCancel);
}

} // namespace
} // namespace vc::test
