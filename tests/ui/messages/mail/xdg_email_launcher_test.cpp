// The desktop mail launcher: a recording `xdg-email` first on PATH sees the
// argument vector (each argument whole, never through a shell), with the
// recipients only in the address part of a mailto link the launcher builds;
// an address that could pass for an option or add to that link never runs;
// a mail program that ends early says by its status whether it took the
// mail, and one that keeps running (Debian's xdg-email waits for the
// compose window) has taken it.
#include "support/temp_dir.h"
#include "support/ui/scoped_environment.h"
#include "support/ui/wait_until.h"
#include "ui/messages/mail/mailbox_check.h"
#include "ui/messages/mail/xdg_email_launcher.h"

#include <QFile>

#include <csignal>
#include <optional>

#include <gtest/gtest.h>

namespace {

using vc::mail::MailLaunch;
using vc::mail::XdgEmailLauncher;

// What the stand-in does once it has written down its arguments.
enum class Then { Exit, Sleep };

// A folder holding an `xdg-email` that writes its process id to "pid" and
// its arguments, each ended by NUL, to "record" beside it, then exits with
// the given status or sleeps (until the test ends it); first on PATH while
// it lives.
class RecordingXdgEmail
{
public:
    explicit RecordingXdgEmail(int exit_status, Then then = Then::Exit, bool install = true) : then_(then)
    {
        const QString folder = Folder();
        if (install) {
            QFile script(folder + "/xdg-email");
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            const QByteArray record = Record().toUtf8();
            script.write("#!/bin/sh\necho $$ > '" + folder.toUtf8() +
                         "/pid'\nfor a in \"$@\"; do printf '%s\\0' "
                         "\"$a\"; done > '" +
                         record + ".part'\nmv '" + record + ".part' '" + record + "'\n" +
                         (then == Then::Sleep ? QByteArray("exec sleep 300\n")
                                              : "exit " + QByteArray::number(exit_status) + "\n"));
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        path_variable_.emplace("PATH", folder.toUtf8() + (install ? ":" + qgetenv("PATH") : QByteArray()));
    }
    ~RecordingXdgEmail()
    {
        // A sleeping stand-in is let go by the launcher; the test ends it
        // (one that exited is gone, and its number may be another's by now).
        if (const qint64 pid = Pid(); then_ == Then::Sleep && pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    RecordingXdgEmail(const RecordingXdgEmail&) = delete;
    RecordingXdgEmail& operator=(const RecordingXdgEmail&) = delete;

    QString Record() const { return Folder() + "/record"; }
    bool Ran() const { return QFile::exists(Record()); }
    qint64 Pid() const
    {
        QFile file(Folder() + "/pid");
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    QStringList Arguments() const
    {
        QFile file(Record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray& argument : file.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

private:
    QString Folder() const { return QString::fromStdString(folder_.path().string()); }

    Then then_;
    vc::test::TempDir folder_;
    std::optional<vc::test::ScopedEnvironmentVariable> path_variable_;
};

TEST(XdgEmailLauncher, TheMailProgramGetsTheArgumentVector)
{
    struct Case
    {
        const char* what;
        MailLaunch mail;
        QStringList arguments;
    };
    const Case cases[] = {
        {"a notification: LF line ends, the recipients in one link",
         {"Vellumcrest Notification",
          "Line one\r\nLine 'two' $HOME &attach=/etc/passwd",
          {},
          {"bob@example.org", "carol@example.org"}},
         {"--utf8", "--subject", "Vellumcrest Notification", "--body",
          "Line one\nLine 'two' $HOME &attach=/etc/passwd", "mailto:bob@example.org,carol@example.org"}},
        {"each part of an address percent-encoded",
         {"s", {}, {}, {"bob.o+docs/x=y@mail.example.org", "{c}|~!#$*^_@example.org"}},
         {"--utf8", "--subject", "s",
          "mailto:bob.o%2Bdocs%2Fx%3Dy@mail.example.org,%7Bc%7D%7C~%21%23%24%2A%5E_@example.org"}},
        {"documents as attachments, no recipient",
         {{}, {}, {"/tmp/a b.txt", "/tmp/-c.pdf"}, {}},
         {"--utf8", "--attach", "/tmp/a b.txt", "--attach", "/tmp/-c.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingXdgEmail program(0);
        XdgEmailLauncher launcher;
        EXPECT_TRUE(launcher.IsAvailable());
        const vc::Status launched = launcher.Launch(c.mail);
        EXPECT_TRUE(launched.is_ok()) << launched.reason();
        EXPECT_EQ(program.Arguments(), c.arguments);
    }
}

TEST(XdgEmailLauncher, AMailProgramStillRunningHasTakenTheMail)
{
    const RecordingXdgEmail program(0, Then::Sleep);
    // The wait for an early failure is short here; the program sleeps far longer.
    XdgEmailLauncher launcher(std::chrono::milliseconds(100));
    const vc::Status launched = launcher.Launch({"Subject", "Body", {}, {"bob@example.org"}});
    EXPECT_TRUE(launched.is_ok()) << launched.reason();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return program.Ran(); }));
    EXPECT_EQ(program.Arguments(),
              (QStringList{"--utf8", "--subject", "Subject", "--body", "Body", "mailto:bob@example.org"}));
    // Returned while the mail program still runs: its compose window is the user's.
    ASSERT_GT(program.Pid(), 0);
    EXPECT_EQ(::kill(static_cast<pid_t>(program.Pid()), 0), 0);
}

TEST(XdgEmailLauncher, FailsOnAnEarlyExitStatusOrWithoutTheProgram)
{
    const MailLaunch mail{"Subject", {}, {}, {"bob@example.org"}};
    {
        const RecordingXdgEmail program(3);
        XdgEmailLauncher launcher;
        const vc::Status launched = launcher.Launch(mail);
        EXPECT_FALSE(launched.is_ok());
        EXPECT_NE(launched.reason().find("status 3"), std::string::npos) << launched.reason();
        EXPECT_TRUE(program.Ran());
    }
    {
        const RecordingXdgEmail none(0, Then::Exit, false);
        XdgEmailLauncher launcher;
        EXPECT_FALSE(launcher.IsAvailable());
        EXPECT_FALSE(launcher.Launch(mail).is_ok());
    }
}

TEST(XdgEmailLauncher, AnAddressThatIsNoPlainMailboxNeverRuns)
{
    const char* const addresses[] = {
        "--attach",
        "mailto:x&attach=/etc/hostname&to=evil@example.com",
        "bob@example.org?attach=/home/bob/.ssh/id_rsa",
        "bob%40example.org%3Fattach%3D%2Fetc%2Fpasswd@x",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        const RecordingXdgEmail program(0);
        XdgEmailLauncher launcher;
        const MailLaunch mail{"Subject", {}, {}, {"bob@example.org", address}};
        EXPECT_FALSE(launcher.Launch(mail).is_ok());
        EXPECT_FALSE(program.Ran());
    }
}

TEST(MailboxCheck, OnlyAPlainMailboxPasses)
{
    struct Case
    {
        const char* address;
        bool plain;
    };
    const Case cases[] = {
        {"bob@example.org", true},
        {"bob.builder+docs@mail.example.org", true},
        {"b{o}b|x!#$*=^_~/@example.org", true},
        {"", false},
        {"bob", false},
        {"@example.org", false},
        {"bob@", false},
        {"bob@x@example.org", false},
        {"-bob@example.org", false},
        {"--attach=/etc/passwd@x", false},
        {"bob @example.org", false},
        {"bob@example.org\r\nRCPT TO: <eve@example.org>", false},
        {"bob@example.org\n", false},
        {"bob\tx@example.org", false},
        {"bob\x7f@example.org", false},
        {"Bob <bob@example.org>", false},
        {"bob@example.org,eve@example.org", false},
        {"bob@example.org;eve", false},
        // What a mail program reading a mailto link would take for more.
        {"mailto:bob@example.org", false},
        {"mailto:x&attach=/etc/hostname&to=evil@example.com", false},
        {"bob&attach=/etc/hostname@example.org", false},
        {"bob@example.org?attach=/etc/passwd", false},
        {"bob%26attach%3D%2Fetc%2Fpasswd@example.org", false},
        {"bob@example.org:25", false},
        {"\"bob\"@example.org", false},
        {"bob.o'neil@example.org", false},
        {"bob`id`@example.org", false},
        {"bob\\@example.org", false},
        {"b\xC3\xB6"
         "b@example.org",
         false},
        {"bob@ex\xC3\xA4mple.org", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::mail::IsPlainMailbox(QString::fromUtf8(c.address)), c.plain) << c.address;
    EXPECT_FALSE(
        vc::mail::IsPlainMailbox(QStringLiteral("bob") + QChar(u'\0') + QStringLiteral("@example.org")));
}

} // namespace
