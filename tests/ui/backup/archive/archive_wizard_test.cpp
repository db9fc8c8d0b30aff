// The archive wizard over real files: the archive's name, the secret phrase,
// the build on its worker thread through the program's document dialogs and
// the extractor the archive carries, a worker that cannot start, and the end
// of the session during a build.
#include "archive_test_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/shell/fake_platform.h"
#include "support/temp_dir.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/backup/archive/archive_page_file_list.h"
#include "ui/backup/archive/archive_page_password.h"
#include "ui/backup/archive/archive_page_wait.h"
#include "ui/backup/archive/archive_wizard.h"
#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/backup/archive/build_password_archive.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/documents/ports/archive_request.h"
#include "ui/documents/ports/qt_document_dialogs.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <thread>

namespace archive_wizard_test {

using namespace vc::backup;
using namespace vc::test::archive;
using vc::test::ModalScript;
using vc::test::WaitUntil;

// An upper limit for waits, in milliseconds where QProcess takes it: one minute. It is a ceiling
// and not a delay, so a slow machine does not fail the test.
constexpr int kGenerous = 60000;

// Answers the wizard's modal windows by their kind as they become active,
// whatever order they open in: the save dialog with the next name of the list
// (an empty entry cancels it), the wizard with the test's step.
class ArchiveModalDriver : public QObject
{
public:
    // The timer also fires inside the event loop of a modal dialog. That is how a test can act
    // while its own call is blocked in that loop.
    ArchiveModalDriver()
    {
        timer_.setInterval(2);
        connect(&timer_, &QTimer::timeout, this, &ArchiveModalDriver::Poll);
        timer_.start();
    }

    // Used up from the front, one for each save dialog; once the list is empty, further dialogs
    // are cancelled.
    std::vector<QString> names;
    std::function<void(CArchiveWizard&)> on_wizard;
    // The name each save dialog showed before it was answered, or an empty string if its name
    // field was not found.
    std::vector<QString> proposed;

private:
    void Poll()
    {
        // A step may run an event loop of its own, as WaitUntil does, and the timer fires there
        // too. Without this guard the step would be entered again from inside itself.
        if (busy_)
            return;
        busy_ = true;
        QWidget* modal = QApplication::activeModalWidget();
        // The visibility check passes over a chooser that is already closed. A null modal widget
        // is fine, since qobject_cast then gives null.
        if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser != nullptr && chooser->isVisible()) {
            auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed.push_back(field != nullptr ? field->text() : QString());
            const QString name = names.empty() ? QString() : names.front();
            if (!names.empty())
                names.erase(names.begin());
            if (name.isEmpty() || field == nullptr) {
                chooser->reject();
            } else {
                field->setText(name);
                // QFileDialog::accept is protected while QDialog::accept is public. The call is
                // virtual, so the file dialog's own checks of the name still run.
                static_cast<QDialog*>(chooser)->accept();
            }
        } else if (auto* wizard = qobject_cast<CArchiveWizard*>(modal); wizard != nullptr && on_wizard) {
            // Called again at every tick while the wizard is the active modal window, so a step
            // must look at the current page first and bear being repeated.
            on_wizard(*wizard);
        }
        busy_ = false;
    }

    QTimer timer_;
    bool busy_ = false;
};

// Fills both fields but does not leave the page; the caller presses next.
void TypePhrase(CArchiveWizard& wizard, const char* phrase, const char* confirmation)
{
    wizard.PasswordPage().PhraseEdit().SetText(ObfuscatedString(phrase));
    wizard.PasswordPage().ConfirmationEdit().SetText(ObfuscatedString(confirmation));
}

// Holds everything the wizard refers to: engine, prompter, wait counter, policy and popup
// registry. The services capture this fixture by pointer or reference, so they must not outlive
// it.
class ArchiveWizardBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on an engine that did not
        // open.
        ASSERT_TRUE(engine_.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "tester", "office",
                                 ObfuscatedString("tester pass phrase")));
        ASSERT_TRUE(engine_.start_offline());
        std::filesystem::create_directories(sources_);
        // The documents lie in a subfolder and the archives go to the folder above it, so output
        // never mixes with sources.
        WriteBytes(sources_ / "Quarterly report.doc", RandomBytes(5000, 1));
        WriteBytes(sources_ / "notes.txt", RandomBytes(300, 2));
        // The order matters: the first document gives the proposed archive name, and the list page
        // shows them in this order.
        request_.file_paths = {Source("Quarterly report.doc"), Source("notes.txt")};
        request_.temporary_folder = QString::fromStdString(sources_.string()) + "/";
        request_.user_name = QStringLiteral("tester");
    }

    QString Source(const std::string& name) const
    {
        return QString::fromStdString((sources_ / name).string());
    }
    QString Output(const std::string& name) const
    {
        return QString::fromStdString((folder_ / name).string());
    }

    // The program's writer with the test clock: the key stretching ends at
    // its 10,000 rounds.
    static ArchiveWriter SteppingWriter()
    {
        // Captures nothing, so it can run on the worker thread without touching the fixture. Each
        // build makes its own clock, whose first reading is 6000 (5000 + 1000) whatever was built
        // before.
        return [](vc::shell::EnginePort& engine, const std::string& output, const std::string& creator,
                  const std::vector<std::string>& sources, const ObfuscatedString& phrase,
                  const std::atomic<bool>* cancel, std::string& failure) {
            PasswordArchiveServices services;
            services.clock = SteppingClock();
            return BuildPasswordArchive(engine, output, creator, sources, phrase, cancel, failure, services);
        };
    }

    ArchiveWizardServices Services()
    {
        // The deleter notes the path and then really removes the file, so a test can check both
        // the request and the disk. It reports success even if there was no file to remove.
        ArchiveWizardServices services{engine_, prompter_, waits_,
                                       [this]() -> const COfficeOptions& { return policy_; },
                                       [this](const QString& path) {
                                           deleted_.push_back(path);
                                           std::filesystem::remove(path.toStdString());
                                           return true;
                                       }};
        services.writer = SteppingWriter();
        return services;
    }

    // The wizard, shown without a modal loop, on its secret phrase page
    // with the given name chosen.
    void OpenAtPhrasePage(CArchiveWizard& wizard, const QString& name)
    {
        // The script must be ready before show, since the save dialog comes up with the wizard and
        // nothing else would answer it.
        ModalScript script;
        script.Expect(QString::fromLatin1(kArchiveChooserTitle))
            .Type(QStringLiteral("fileNameEdit"), name)
            .Press(QStringLiteral("Save"));
        wizard.show();
        // A failed ASSERT in this helper returns from the helper only, not from the test that
        // called it.
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kGenerous));
        wizard.next();
        ASSERT_EQ(wizard.currentPage(), &wizard.PasswordPage());
    }

    vc::test::FakeEngine engine_;
    vc::test::ScriptedPrompter prompter_;
    vc::test::WaitCounter waits_;
    COfficeOptions policy_;
    // Declared before installed_, which refers to it. Members are destroyed in reverse order, so
    // the registry is uninstalled while it still exists.
    PopupRegistry registry_;
    ScopedPopupRegistry installed_{registry_};
    // Paths the wizard asked to have deleted, in order. Tests of builds that must not delete
    // anything check that it is empty.
    std::vector<QString> deleted_;
    vc::test::TempDir folder_;
    // Built from folder_, so it has to be declared after it.
    std::filesystem::path sources_ = folder_ / "temporary";
    ArchiveRequest request_;
};

TEST(ArchiveNames, AreProposedFromTheFirstDocumentAndEndInExe)
{
    // The name is cut at its first dot, so notes.tar.gz becomes notes, but only in the last part
    // of the path: the dot in x.y does not count.
    EXPECT_EQ(ProposedArchiveName("/tmp/x/Quarterly report.doc"), "Quarterly report.archive.exe");
    EXPECT_EQ(ProposedArchiveName("/tmp/x.y/notes.tar.gz"), "notes.archive.exe");
    EXPECT_EQ(ProposedArchiveName("/tmp/x/README"), "README.archive.exe");
    // The suffix is compared with case, so backup.EXE gets a second one. A dot in a folder's name
    // is no suffix, and a bare ".exe" is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"backup", "backup.exe"},
        {"backup.EXE", "backup.EXE.exe"},
        {"backup.exe", "backup.exe"},
        {"/home/a/b.c/backup", "/home/a/b.c/backup.exe"},
        {".exe", ".exe"},
    };
    for (const auto& [typed, written] : cases)
        EXPECT_EQ(CompletedArchiveName(QString::fromUtf8(typed)), QString::fromUtf8(written)) << typed;
}

TEST_F(ArchiveWizardBench, TheFileListPageListsTheDocumentsAndTakesTheNameFromTheSaveDialog)
{
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    // The first and third case end in the same backup.exe. No replace question comes up, because
    // each pass stops at the phrase page and no file is ever written.
    const Case cases[] = {
        {"backup", "backup.exe"}, {"backup.EXE", "backup.EXE.exe"}, {"backup.exe", "backup.exe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ArchiveWizardServices services = Services();
        CArchiveWizard wizard(request_, services);
        EXPECT_EQ(wizard.windowTitle(), QString::fromLatin1(kArchiveCaption));
        const QTreeWidget& list = wizard.FileListPage().Documents();
        ASSERT_EQ(list.topLevelItemCount(), 2);
        EXPECT_EQ(list.headerItem()->text(0), QString::fromLatin1(kArchiveDocumentColumn));
        EXPECT_EQ(list.topLevelItem(0)->text(0), "Quarterly report.doc");
        EXPECT_EQ(list.topLevelItem(1)->text(0), "notes.txt");
        // The user can't type here, so a name reaches the page through the save dialog, where the
        // suffix is added.
        EXPECT_TRUE(wizard.FileListPage().NameEdit().isReadOnly());

        ModalScript script;
        // Run comes before Type, so it still sees the proposed name and not the one typed by the
        // script.
        script.Expect(QString::fromLatin1(kArchiveChooserTitle))
            .Run([](QWidget* chooser) {
                auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->text(), "Quarterly report.archive.exe");
            })
            .Type(QStringLiteral("fileNameEdit"), Output(c.typed))
            .Press(QStringLiteral("Save"));
        wizard.show();
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kGenerous));
        // The field shows the completed name, not what was typed.
        EXPECT_EQ(wizard.FileListPage().NameEdit().text(), Output(c.kept));
        wizard.next();
        EXPECT_EQ(wizard.currentPage(), &wizard.PasswordPage());
        EXPECT_EQ(wizard.FileListPage().ChosenPath(), Output(c.kept));
    }
}

// The suffix is added before the dialog checks the name, so that replacing an
// existing "name.exe" is asked about when "name" is typed.
TEST_F(ArchiveWizardBench, TheSaveDialogAsksBeforeReplacingTheNameWithItsSuffix)
{
    WriteBytes(folder_ / "backup.exe", {'o', 'l', 'd'});
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    ModalScript script;
    script.Expect(QString::fromLatin1(kArchiveChooserTitle))
        .Type(QStringLiteral("fileNameEdit"), Output("backup"))
        .Press(QStringLiteral("Save"));
    // The question carries the same title as the chooser, so the script finds it by that title and
    // the cast to QMessageBox tells the two apart.
    script.Expect(QString::fromLatin1(kArchiveChooserTitle))
        .Run([](QWidget* question) {
            auto* box = qobject_cast<QMessageBox*>(question);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().contains(QStringLiteral("backup.exe"))) << box->text().toStdString();
        })
        .Press(QStringLiteral("Yes"));
    wizard.show();
    ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kGenerous));
    EXPECT_EQ(wizard.FileListPage().ChosenPath(), Output("backup.exe"));
    // Yes only accepts the name. The old file stays untouched, as nothing is built before the
    // phrase page is passed.
    EXPECT_EQ(ReadBytes(folder_ / "backup.exe"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(ArchiveWizardBench, AnEmptyNameKeepsTheFirstPageWithItsBalloon)
{
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    ModalScript script;
    // Cancelling leaves the page with no name, which is the state that next has to refuse.
    script.Expect(QString::fromLatin1(kArchiveChooserTitle)).Press(QStringLiteral("Cancel"));
    wizard.show();
    ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kGenerous));
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), &wizard.FileListPage());
    EXPECT_EQ(wizard.FileListPage().LastRefusal(), QString::fromLatin1(kArchiveNameEmptyText));
    // The refusal is shown on the page itself, so the prompter is not used.
    EXPECT_TRUE(prompter_.asked().empty());
}

TEST_F(ArchiveWizardBench, TheSecretPhrasePageRefusesMismatchesAndAsksAboutNoPhrase)
{
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    OpenAtPhrasePage(wizard, Output("open"));
    CArchivePagePassword& page = wizard.PasswordPage();

    // One click must switch both fields to plain display.
    wizard.PasswordPage().Unmask().click();
    EXPECT_TRUE(page.PhraseEdit().IsPlainDisplay());
    EXPECT_TRUE(page.ConfirmationEdit().IsPlainDisplay());

    TypePhrase(wizard, "correct horse", "correct hoarse");
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), &page);
    EXPECT_EQ(page.LastRefusal(), QString::fromLatin1(kArchivePhraseMismatchText));
    // A mismatch clears both fields, so that neither half of a mistyped phrase is left to be
    // matched. The next part of the test relies on this: it calls next without typing, and the
    // fields are empty.
    EXPECT_TRUE(page.PhraseEdit().SecureText().IsEmpty());
    EXPECT_TRUE(page.ConfirmationEdit().SecureText().IsEmpty());
    EXPECT_TRUE(prompter_.asked().empty());

    // Empty fields: No keeps the page; Yes builds an archive anyone can open.
    prompter_.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), &page);
    wizard.next();
    // One question for each of the last two calls of next, and none from the mismatch before them.
    ASSERT_EQ(prompter_.asked().size(), 2u);
    EXPECT_EQ(prompter_.asked()[0].text, QString::fromLatin1(kArchiveNoPhraseQuestion));
    EXPECT_EQ(prompter_.asked()[0].buttons, PromptButtons::YesNo);
    ASSERT_EQ(wizard.currentPage(), &wizard.WaitPage());
    // The build runs on a worker, so the wait page is reached before the archive is complete.
    ASSERT_TRUE(WaitUntil([&] { return wizard.WaitPage().Done(); }, kGenerous));
    EXPECT_EQ(wizard.WaitPage().Status().text(), QString::fromLatin1(kArchiveFinishedText));
    const std::vector<std::uint8_t> archive = ReadBytes(folder_ / "open.exe");
    // Load32 does not check bounds, and the flag word takes the four bytes after the image, so the
    // size is checked first.
    ASSERT_GT(archive.size(), vc::archive_format::kExtractorImageSize + 4);
    // Bit 0 of the archive header's first word marks an archive made without a phrase.
    EXPECT_EQ(Load32(archive, vc::archive_format::kExtractorImageSize) & 1u, 1u) << "no phrase";
    OpenedArchive opened(archive);
    EXPECT_EQ(opened.Unlock(""), vc::extractor::ArchiveError::kNone);
    // A session that ends after the build keeps the archive it reported.
    registry_.KillAllPopups();
    // The wizard closes at the session's end, but since the build was done it does not ask for the
    // archive to be deleted.
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(deleted_.empty());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "open.exe"));
}

TEST_F(ArchiveWizardBench, TheSecretPhraseIsNoLongerThanTheExtractorReads)
{
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    OpenAtPhrasePage(wizard, Output("long"));
    CArchivePagePassword& page = wizard.PasswordPage();
    // Both fields are tied to the extractor's own limit, so the wizard can't make an archive whose
    // phrase the extractor would not take.
    EXPECT_EQ(page.PhraseEdit().MaximumLength(),
              static_cast<std::int32_t>(vc::archive_format::kMaximumPhraseLength));
    EXPECT_EQ(page.ConfirmationEdit().MaximumLength(),
              static_cast<std::int32_t>(vc::archive_format::kMaximumPhraseLength));
    // The hint is looked up by its text among all labels of the page, so its place in the layout
    // may change.
    bool said = false;
    for (const QLabel* label : page.findChildren<QLabel*>())
        said = said || label->text() == QString::fromLatin1(kArchivePhraseLimitText);
    EXPECT_TRUE(said);

    // One character over the limit, set by code instead of typed. The page must check the length
    // itself on next and refuse the phrase, not shorten it.
    const std::string too_long(vc::archive_format::kMaximumPhraseLength + 1, 'x');
    TypePhrase(wizard, too_long.c_str(), too_long.c_str());
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), &page);
    EXPECT_EQ(page.LastRefusal(), QString::fromLatin1(kArchivePhraseTooLongText));
    EXPECT_TRUE(page.PhraseEdit().SecureText().IsEmpty());
}

TEST_F(ArchiveWizardBench, AFailedBuildShowsTheWritersTextThenItsOwn)
{
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    // The folder does not exist, so the name passes the first page and the failure comes only when
    // the writer creates the file.
    OpenAtPhrasePage(wizard, Output("no such folder/archive"));
    TypePhrase(wizard, "p", "p");
    // The answer is queued before next, since the error is shown while the test waits for the
    // build to end.
    prompter_.Answer(PromptAnswer::Ok);
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), &wizard.WaitPage());
    ASSERT_TRUE(WaitUntil([&] { return wizard.WaitPage().Done(); }, kGenerous));
    ASSERT_EQ(prompter_.asked().size(), 1u);
    EXPECT_EQ(prompter_.asked()[0].caption, QString::fromLatin1(kArchiveErrorCaption));
    // Only the start of the writer's message is compared.
    EXPECT_TRUE(prompter_.asked()[0].text.startsWith("Error: failed to create file:\n"))
        << prompter_.asked()[0].text.toStdString();
    EXPECT_EQ(wizard.WaitPage().Status().text(), QString::fromLatin1(kArchiveFailedText));
    EXPECT_EQ(wizard.button(QWizard::FinishButton)->text(), QString::fromLatin1(kArchiveCloseButton));
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.button(QWizard::FinishButton)->click();
    // A failed build is also closed with the finish button, so the result is Accepted; the
    // dialog's result does not tell whether an archive was made.
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

TEST_F(ArchiveWizardBench, TwoDocumentsComeBackFromTheArchiveTheProgramsDialogsBuilt)
{
    // Here the program's dialogs create the wizard and run it modally, so the test has no wizard
    // of its own to script. The driver below reaches it from the timer.
    QtDocumentDialogs dialogs(engine_, prompter_, waits_);
    dialogs.SetArchiveServices({[this]() -> const COfficeOptions& { return policy_; },
                                [this](const QString& path) {
                                    deleted_.push_back(path);
                                    return true;
                                },
                                SteppingWriter()});
    ArchiveModalDriver driver;
    driver.names = {Output("Quarterly report.archive.exe")};
    QString status;
    QString finish_text;
    driver.on_wizard = [&](CArchiveWizard& wizard) {
        // The path is empty until the save dialog has been answered. Without this check next would
        // be refused on an early tick.
        if (wizard.currentPage() == &wizard.FileListPage() && !wizard.FileListPage().ChosenPath().isEmpty()) {
            wizard.next();
        } else if (wizard.currentPage() == &wizard.PasswordPage()) {
            TypePhrase(wizard, "correct horse", "correct horse");
            wizard.next();
        } else if (wizard.currentPage() == &wizard.WaitPage()) {
            // Not finished yet: leave, and look again at the next tick.
            if (!wizard.WaitPage().Done())
                return;
            // Copied out here, while the wizard is at hand; the checks come after the modal call
            // has returned.
            status = wizard.WaitPage().Status().text();
            finish_text = wizard.button(QWizard::FinishButton)->text();
            // After the build the finish button is the only way on: there is nothing left to
            // cancel or go back to.
            EXPECT_FALSE(wizard.button(QWizard::CancelButton)->isEnabled());
            EXPECT_FALSE(wizard.button(QWizard::BackButton)->isEnabled());
            EXPECT_EQ(wizard.WaitPage().Progress().value(), 100);
            wizard.button(QWizard::FinishButton)->click();
        }
    };
    EXPECT_EQ(dialogs.ArchiveWizard(request_), QDialog::Accepted);
    // Exactly one save dialog opened.
    EXPECT_EQ(driver.proposed, std::vector<QString>{"Quarterly report.archive.exe"});
    EXPECT_EQ(status, QString::fromLatin1(kArchiveFinishedText));
    EXPECT_EQ(finish_text, QString::fromLatin1(kArchiveCloseButton));
    EXPECT_TRUE(deleted_.empty());
    EXPECT_TRUE(prompter_.asked().empty());

    const std::filesystem::path target = folder_ / "target";
    std::filesystem::create_directories(target);
    QProcess extractor;
    // The archive is started as a program, so this runs the extractor it carries and not the
    // reading library. Descriptor 0 makes it take the phrase from standard input.
    extractor.start(Output("Quarterly report.archive.exe"),
                    {"--passphrase-fd", "0", "--to", QString::fromStdString(target.string())});
    ASSERT_TRUE(extractor.waitForStarted(kGenerous));
    extractor.write("correct horse\n");
    // Ends the extractor's standard input, so it can't wait for more after the line with the
    // phrase.
    extractor.closeWriteChannel();
    ASSERT_TRUE(extractor.waitForFinished(kGenerous));
    EXPECT_EQ(extractor.exitCode(), 0) << extractor.readAllStandardError().toStdString();
    // A missing file reads as empty bytes, which differ from the sources, so it fails here too.
    // Comparing inside EXPECT_TRUE reports the file's name and not its bytes.
    for (const char* name : {"Quarterly report.doc", "notes.txt"})
        EXPECT_TRUE(ReadBytes(target / name) == ReadBytes(sources_ / name)) << name;
}

TEST_F(ArchiveWizardBench, AWorkerThatCannotStartGivesItsMessageAndNoWaitPage)
{
    ArchiveWizardServices services = Services();
    bool writer_ran = false;
    // Takes whatever arguments the writer is given and only notes that it ran.
    services.writer = [&](auto&&...) {
        writer_ran = true;
        return true;
    };
    // Reports failure without starting the thread or calling the function it was given.
    services.start_thread = [](std::thread&, std::function<void()>) { return false; };
    CArchiveWizard wizard(request_, services);
    OpenAtPhrasePage(wizard, Output("never"));
    TypePhrase(wizard, "p", "p");
    prompter_.Answer(PromptAnswer::Ok);
    wizard.next();
    // The wizard stays on the phrase page, so the user can try again or cancel.
    EXPECT_EQ(wizard.currentPage(), &wizard.PasswordPage());
    ASSERT_EQ(prompter_.asked().size(), 1u);
    EXPECT_EQ(prompter_.asked()[0].text, QString::fromLatin1(kArchiveThreadFailedText));
    EXPECT_TRUE(wizard.button(QWizard::CancelButton)->isEnabled());
    EXPECT_FALSE(writer_ran);
    // The name was completed to never.exe, so that is the path to look at.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "never.exe"));
    wizard.close();
}

TEST_F(ArchiveWizardBench, TheSessionsEndDuringALongBuildCancelsItAndLeavesNoArchive)
{
    // 200 MB that cost nothing to make.
    const std::filesystem::path large = sources_ / "large.bin";
    {
        // resize_file needs an existing file, so an empty one is made and closed first. It then
        // grows to 200 << 20, or 209,715,200 bytes.
        std::ofstream(large, std::ios::binary);
    }
    std::filesystem::resize_file(large, 200ull << 20);
    request_.file_paths = {QString::fromStdString(large.string())};

    // The program's writer over the large file, whose key stretching goes on
    // until the cancel flag is set: the session always ends mid-build.
    std::atomic<bool> writer_ended{false};
    // Starts as true, so the false expected at the end can only come from a writer that ran and
    // was stopped. Both flags are atomic because the worker sets them while the test's thread
    // reads them.
    std::atomic<bool> writer_result{true};
    ArchiveWizardServices services = Services();
    services.writer = [&](vc::shell::EnginePort& engine, const std::string& output,
                          const std::string& creator, const std::vector<std::string>& sources,
                          const ObfuscatedString& phrase, const std::atomic<bool>* cancel,
                          std::string& failure) {
        PasswordArchiveServices held;
        auto stepping = SteppingClock();
        held.clock = [cancel, stepping] {
            // The deadline is renewed at each reading of the clock. It lets the worker end even if
            // the cancel never comes, so the test fails instead of hanging.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!*cancel && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
            return stepping();
        };
        const bool built =
            BuildPasswordArchive(engine, output, creator, sources, phrase, cancel, failure, held);
        // Stored before writer_ended, so whoever sees the end also sees the result.
        writer_result = built;
        writer_ended = true;
        return built;
    };

    ArchiveModalDriver driver;
    driver.names = {Output("large")};
    // Keeps the wait page's step from running twice, and proves at the end that the session ended
    // during the build.
    bool killed_mid_build = false;
    driver.on_wizard = [&](CArchiveWizard& wizard) {
        if (wizard.currentPage() == &wizard.FileListPage() && !wizard.FileListPage().ChosenPath().isEmpty()) {
            wizard.next();
        } else if (wizard.currentPage() == &wizard.PasswordPage()) {
            TypePhrase(wizard, "phrase", "phrase");
            wizard.next();
        } else if (wizard.currentPage() == &wizard.WaitPage() && !killed_mid_build) {
            // Stays false if the build was already over, and the check after the modal call then
            // fails.
            killed_mid_build = !wizard.WaitPage().Done() && !writer_ended;
            // A button may be shown or enabled, but not both, as then it could be pressed during
            // the build.
            for (const QWizard::WizardButton button :
                 {QWizard::BackButton, QWizard::CancelButton, QWizard::FinishButton, QWizard::NextButton})
                EXPECT_FALSE(wizard.button(button)->isVisible() && wizard.button(button)->isEnabled())
                    << "button " << button << " leaves the build";
            // QDialog calls reject when Escape is pressed. The wizard has to ignore it here and
            // keep its status text.
            wizard.reject();
            EXPECT_TRUE(wizard.isVisible()) << "Escape leaves the build";
            EXPECT_EQ(wizard.WaitPage().Status().text(), QString::fromLatin1(kArchiveCreatingText));
            // The bar moves while the build runs.
            EXPECT_TRUE(WaitUntil([&] { return wizard.WaitPage().Progress().value() >= 10; }, kGenerous));
            registry_.KillAllPopups();
            // KillAllPopups must return only after the worker has ended. The writer refers to
            // local variables of this test, so a worker still running later would use them after
            // they are gone.
            EXPECT_TRUE(writer_ended) << "the worker was joined before the wizard ended";
        }
    };
    int result = 0;
    {
        // Its own scope, so the wizard is destroyed before the checks on files and flags.
        CArchiveWizard wizard(request_, services);
        result = wizard.DoModal();
    }
    EXPECT_EQ(result, kKilledResult);
    EXPECT_TRUE(killed_mid_build);
    // The writer itself reported that it was stopped.
    EXPECT_FALSE(writer_result);
    // The stopped build made nothing at the path, so nothing there is deleted.
    EXPECT_TRUE(deleted_.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "large.exe"));
    EXPECT_TRUE(prompter_.asked().empty());
}

TEST_F(ArchiveWizardBench, AWizardKilledBeforeItOpensEndsAtOnce)
{
    ArchiveWizardServices services = Services();
    CArchiveWizard wizard(request_, services);
    // The wizard can be killed from its construction on, and it must remember this until DoModal.
    // No script or driver is set up here, so a save dialog that opened anyway would block the
    // test.
    registry_.KillAllPopups();
    EXPECT_EQ(wizard.DoModal(), kKilledResult);
    EXPECT_TRUE(deleted_.empty());
}

} // namespace archive_wizard_test
