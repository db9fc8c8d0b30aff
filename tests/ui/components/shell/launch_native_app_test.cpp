// Opening files in their applications: only data files reach the desktop, as
// one file URL; programs, scripts and launchers are refused whatever their
// name says; parameters are never passed on.
#include "launch_recorder.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/components/shell/launch_native_app.h"
#include "ui/components/shell/launch_refusal.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vc::test::LaunchRecorder;
using vc::test::LogCapture;
using vc::test::TempDir;

// Runs the launch functions on files in a temporary folder, with a LaunchRecorder in the desktop's
// place that tells afterwards what was opened or offered to the chooser. Write sets name, content
// and permissions, because each of them can get a file refused. Refusal comes first, then the
// default application, then the chooser. LaunchNativeApp reports only success, OpenInNativeApp
// adds the reason, and RunExecute is the step that does not go on to the chooser.
QString Write(const TempDir& dir, const std::string& name, const std::string& content,
              fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write)
{
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    // Set after writing, so that a read-only file can still be filled and the umask has no say.
    // The execute bit is there only when a case asks for it.
    fs::permissions(path, permissions);
    return QString::fromStdString(path.string());
}

TEST(LaunchNativeApp, HandsOnlyDataFilesToTheDesktop)
{
    TempDir dir;
    const std::string pdf = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";
    struct Case
    {
        const char* what;
        QString path;
        bool opened;
    };
    // The link to this file ends in ".pdf", so judging by the link's own name would let the
    // launcher through.
    const QString launcher = Write(dir, "launcher.desktop", "Exec=xterm\n");
    fs::create_symlink(launcher.toStdString(), dir / "linked.pdf");
    // Different things give a file away. run.sh has no "#!" line and is refused for its name,
    // readme.txt is refused for its content, and x.pdf has the name and content of a document and
    // is refused for its execute bit alone.
    const Case cases[] = {
        {"a link named as a document to a launcher file",
         QString::fromStdString((dir / "linked.pdf").string()), false},
        {"a PDF document", Write(dir, "report v2.pdf", pdf), true},
        {"a text file", Write(dir, "notes.txt", "plain words\n"), true},
        {"a PDF with an execute bit", Write(dir, "x.pdf", pdf, fs::perms::owner_all), false},
        {"a launcher file", Write(dir, "app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"),
         false},
        {"a launcher file in capitals", Write(dir, "APP.DESKTOP", "[Desktop Entry]\nExec=xterm\n"), false},
        {"a shell script without the bit", Write(dir, "run.sh", "echo hello\n"), false},
        {"a Python script without the bit", Write(dir, "run.py", "print('hello')\n"), false},
        {"a Windows program", Write(dir, "setup.exe", "MZ\x90\x00", fs::perms::owner_read), false},
        {"a script named as text", Write(dir, "readme.txt", "#!/bin/sh\nrm -rf ~\n"), false},
        {"a program named as a document",
         Write(dir, "invoice.pdf",
               "\x7f"
               "ELF\x02\x01\x01"),
         false},
        {"a folder", QString::fromStdString(dir.path().string()), false},
        {"a missing file", QString::fromStdString((dir / "gone.pdf").string()), false},
    };
    for (const Case& c : cases) {
        LaunchRecorder recorder;
        LogCapture log;
        EXPECT_EQ(LaunchNativeApp(c.path, nullptr, false, {}, recorder), c.opened) << c.what;
        if (c.opened) {
            ASSERT_EQ(recorder.opened().size(), 1u) << c.what;
            // The name "report v2.pdf" has a space in it; as a file URL the path still arrives as
            // one item.
            EXPECT_EQ(recorder.opened()[0], QUrl::fromLocalFile(c.path)) << c.what;
            EXPECT_TRUE(recorder.opened()[0].isLocalFile()) << c.what;
            EXPECT_TRUE(recorder.always_waited()) << c.what;
        } else {
            EXPECT_TRUE(recorder.opened().empty()) << c.what;
            // A refused file must not reach the chooser either, or it could be run from there.
            EXPECT_TRUE(recorder.offered().empty()) << c.what;
            EXPECT_TRUE(log.contains_prefix("RunExecute: refused to open a file - ")) << c.what;
        }
    }
}

TEST(LaunchNativeApp, AFileNoApplicationTakesGoesToTheChooserWhereThereIsOne)
{
    TempDir dir;
    const QString path = Write(dir, "notes.txt", "plain words\n");
    for (const bool chooser : {true, false}) {
        // The first argument says whether an application takes the file, the second whether the
        // desktop has a chooser.
        LaunchRecorder nobody(false, chooser);
        LogCapture log;
        EXPECT_EQ(LaunchNativeApp(path, nullptr, false, {}, nobody), chooser);
        // The offer is counted in both rounds, even where no chooser is there to accept it.
        EXPECT_EQ(nobody.offered().size(), 1u);
        EXPECT_TRUE(
            log.contains("RunExecute - ShellExecuteEx failed - ShExecInfo.hInstApp: 31, GetLastError: 0"));
    }
    LaunchRecorder nobody(false, true);
    // RunExecute stops at the missing application and returns its code. Going on to the chooser is
    // left to LaunchNativeApp, so nothing is offered here although a chooser exists.
    EXPECT_EQ(RunExecute(path, {}, nullptr, nobody), kRunExecuteNoAssociation);
    EXPECT_TRUE(nobody.offered().empty());
}

TEST(OpenInNativeApp, TellsNoApplicationForTheTypeFromOtherFailures)
{
    TempDir dir;
    const QString text = Write(dir, "notes.txt", "plain words\n");
    const QString script = Write(dir, "run.sh", "echo hello\n");
    const QString none = "xdg-mime names no default application for text/plain";
    struct Case
    {
        const char* what;
        QString path;
        LaunchOutcome answer;
        bool chooser;
        LaunchResult result;
        QString reason;
    };
    // If the chooser is missing too, the reason is the opener's own text with the chooser's added
    // after a semicolon. If the chooser takes the file, the earlier failure is dropped and the
    // result is Opened. The script is refused for its type, so neither the answer nor the chooser
    // matters.
    const Case cases[] = {
        {"taken", text, LaunchOutcome::Opened(), false, LaunchResult::Opened, ""},
        {"no application, no chooser", text, LaunchOutcome::NoApplication(none), false,
         LaunchResult::NoApplication, none + "; the desktop offers no application chooser either"},
        {"no application, the chooser takes it", text, LaunchOutcome::NoApplication(none), true,
         LaunchResult::Opened, ""},
        {"the opener failed, no chooser", text, LaunchOutcome::Failed("xdg-open could not be started"), false,
         LaunchResult::Failed,
         "xdg-open could not be started; the desktop offers no application chooser either"},
        {"a refused file is a failure, whatever the desktop has", script, LaunchOutcome::NoApplication(none),
         true, LaunchResult::Failed, "the file is of the executable type application/x-shellscript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchRecorder recorder(true, c.chooser);
        // Takes the place of the constructor's first argument and holds for both calls below.
        recorder.Answer(c.answer);
        const LaunchOutcome outcome = OpenInNativeApp(c.path, nullptr, false, {}, recorder);
        EXPECT_EQ(outcome.result, c.result);
        if (c.result != LaunchResult::Opened)
            EXPECT_EQ(outcome.reason, c.reason);
        // The yes-or-no form must agree with the detailed one: NoApplication and Failed both
        // become false.
        EXPECT_EQ(LaunchNativeApp(c.path, nullptr, false, {}, recorder), c.result == LaunchResult::Opened);
    }
}

TEST(LaunchNativeApp, OpenWithOffersTheChooserButNeverForAProgram)
{
    TempDir dir;
    // An application would take the file, yet Open With goes straight to the chooser, which is why
    // opened() stays empty.
    LaunchRecorder recorder(true, true);
    EXPECT_TRUE(LaunchNativeApp(Write(dir, "notes.txt", "words\n"), nullptr, true, {}, recorder));
    EXPECT_FALSE(LaunchNativeApp(Write(dir, "run.sh", "echo\n"), nullptr, true, {}, recorder));
    // One offer for two calls: the text file was offered and the script was not.
    EXPECT_EQ(recorder.offered().size(), 1u);
    EXPECT_TRUE(recorder.opened().empty());
    // Without a chooser on the desktop, Open With is not offered.
    LaunchRecorder without(true, false);
    EXPECT_FALSE(LaunchNativeApp(Write(dir, "more.txt", "words\n"), nullptr, true, {}, without));
}

TEST(LaunchNativeApp, ParametersAreNeverPassedOn)
{
    TempDir dir;
    const QString path = Write(dir, "a.txt", "words\n");
    // Whether an application would take the file makes no difference. The parameters end the call
    // before anything is opened or offered, even with a chooser at hand.
    for (const bool taken : {true, false}) {
        LaunchRecorder recorder(taken, true);
        LogCapture log;
        EXPECT_FALSE(LaunchNativeApp(path, nullptr, false, "--left b.txt", recorder));
        EXPECT_TRUE(recorder.opened().empty());
        EXPECT_TRUE(recorder.offered().empty());
        EXPECT_TRUE(log.contains("RunExecute: parameters cannot be passed to a default application"));
    }
}

// Parameters alone make the call return false, but together with Open With they end the process.
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(LaunchNativeAppDeathTest, OpenWithTogetherWithParametersIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"open with and parameters",
         [] {
             LaunchRecorder recorder;
             LaunchNativeApp("/tmp/a.txt", nullptr, true, "-x", recorder);
         },
         "LaunchNativeApp"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(ExecutableMimeTypes, NamesTheTypesThatRunCode)
{
    // A sample and not the whole set. application/x-shellscript is the type that the refusal of
    // run.sh names above.
    for (const char* type :
         {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
          "application/x-desktop", "application/x-ms-dos-executable", "text/x-python", "application/x-perl"})
        EXPECT_TRUE(ExecutableMimeTypes().contains(QString::fromLatin1(type))) << type;
}

} // namespace
