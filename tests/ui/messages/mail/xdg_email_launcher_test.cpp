// The desktop mail launcher: a recording `xdg-email` first on PATH sees the
// argument vector (each argument whole, never through a shell), its exit
// status decides, and an address that could pass for an option never runs.
#include "support/temp_dir.h"
#include "support/ui/scoped_environment.h"
#include "ui/messages/mail/mailbox_check.h"
#include "ui/messages/mail/xdg_email_launcher.h"

#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace {

using vc::mail::MailLaunch;
using vc::mail::XdgEmailLauncher;

// A folder holding an `xdg-email` that writes its arguments, each ended by
// NUL, to "record" beside it and exits with the given status; first on PATH
// while it lives.
class RecordingXdgEmail
{
public:
    explicit RecordingXdgEmail(int exit_status, bool install = true)
    {
        const QString folder = Folder();
        if (install) {
            QFile script(folder + "/xdg-email");
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                         Record().toUtf8() + "'\nexit " + QByteArray::number(exit_status) + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        path_variable_.emplace("PATH", folder.toUtf8() + (install ? ":" + qgetenv("PATH") : QByteArray()));
    }

    QString Record() const { return Folder() + "/record"; }
    bool Ran() const { return QFile::exists(Record()); }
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
        {"a notification",
         {"Vellumcrest Notification",
          "Line one\r\nLine 'two' $HOME",
          {},
          {"bob@example.org", "carol@example.org"}},
         {"--utf8", "--subject", "Vellumcrest Notification", "--body", "Line one\r\nLine 'two' $HOME",
          "bob@example.org", "carol@example.org"}},
        {"documents as attachments",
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

TEST(XdgEmailLauncher, FailsOnAnExitStatusOrWithoutTheProgram)
{
    const MailLaunch mail{"Subject", {}, {}, {"bob@example.org"}};
    {
        const RecordingXdgEmail program(3);
        XdgEmailLauncher launcher;
        EXPECT_FALSE(launcher.Launch(mail).is_ok());
        EXPECT_TRUE(program.Ran());
    }
    {
        const RecordingXdgEmail none(0, false);
        XdgEmailLauncher launcher;
        EXPECT_FALSE(launcher.IsAvailable());
        EXPECT_FALSE(launcher.Launch(mail).is_ok());
    }
}

TEST(XdgEmailLauncher, AnAddressThatIsNoPlainMailboxNeverRuns)
{
    const RecordingXdgEmail program(0);
    XdgEmailLauncher launcher;
    const MailLaunch mail{"Subject", {}, {}, {"bob@example.org", "--attach", "/home/bob/.ssh/id_rsa"}};
    EXPECT_FALSE(launcher.Launch(mail).is_ok());
    EXPECT_FALSE(program.Ran());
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
        {"bob.o'neil+docs@mail.example.org", true},
        {"", false},
        {"bob", false},
        {"bob@x@example.org", false},
        {"-bob@example.org", false},
        {"--attach=/etc/passwd@x", false},
        {"bob @example.org", false},
        {"bob@example.org\r\nRCPT TO: <eve@example.org>", false},
        {"bob@example.org\n", false},
        {"bob\tx@example.org", false},
        {"Bob <bob@example.org>", false},
        {"bob@example.org,eve@example.org", false},
        {"bob@example.org;eve", false},
        {"mailto:bob@example.org?attach=/etc/passwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::mail::IsPlainMailbox(QString::fromUtf8(c.address)), c.plain) << c.address;
    EXPECT_FALSE(
        vc::mail::IsPlainMailbox(QStringLiteral("bob") + QChar(u'\0') + QStringLiteral("@example.org")));
}

} // namespace
