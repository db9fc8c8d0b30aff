/*
 * Hands a mail to the desktop's xdg-email and reports whether it was taken. Launch checks every
 * address, finds the program, builds its arguments and starts it, then waits a limited time in a
 * local event loop. Both a program still running at the end of that wait and one that ended well
 * count as success; every other outcome is a refusal with its reason.
 */
#include "ui/messages/mail/xdg_email_launcher.h"

#include "ui/messages/mail/mail_program_process.h"
#include "ui/messages/mail/mailbox_check.h"
#include "ui/shell/dialogs/input_blocker.h"

#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace vc::mail {

namespace {

// How often the wait looks whether the program ended.
constexpr std::chrono::milliseconds kPollInterval{10};

QString XdgEmailPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QString EncodedMailbox(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    return QString::fromLatin1(QUrl::toPercentEncoding(address.left(at))) + u'@' +
           QString::fromLatin1(QUrl::toPercentEncoding(address.mid(at + 1)));
}

// Waits, painting but taking no input, until the program ends or the time is up.
MailProgramProcess::State WaitForEarlyEnd(MailProgramProcess& process, std::chrono::milliseconds limit)
{
    // A program that has already ended needs no event loop and no blocked input.
    if (process.Poll() != MailProgramProcess::State::running)
        return process.Poll();
    const InputBlocker no_input;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (process.Poll() != MailProgramProcess::State::running)
            loop.quit();
    });
    // With the loop as its context, the shot is dropped if the loop is gone before the limit.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    poll.start(kPollInterval);
    loop.exec();
    // Asked afresh, since the loop may have ended by the limit while the program ended after the
    // last tick.
    return process.Poll();
}

} // namespace

bool XdgEmailLauncher::IsAvailable() const
{
    return !XdgEmailPath().isEmpty();
}

// Commas inside an address are percent-encoded, so the literal ones only separate recipients.
QString XdgEmailLauncher::MailtoLink(const QStringList& addresses)
{
    QStringList encoded;
    for (const QString& address : addresses)
        encoded << EncodedMailbox(address);
    return QStringLiteral("mailto:") + encoded.join(u',');
}

// Each value is an element of its own, so blanks in a subject or file name need no quoting. A mail
// with just the subject "Hi there" gives "--utf8", "--subject", "Hi there".
QStringList XdgEmailLauncher::Arguments(const MailLaunch& mail)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!mail.subject.isEmpty())
        arguments << QStringLiteral("--subject") << mail.subject;
    if (!mail.body.isEmpty())
        arguments << QStringLiteral("--body")
                  << QString(mail.body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& file : mail.attachments)
        arguments << QStringLiteral("--attach") << file;
    if (!mail.addresses.isEmpty())
        arguments << MailtoLink(mail.addresses);
    return arguments;
}

vc::Status XdgEmailLauncher::Launch(const MailLaunch& mail)
{
    // One bad address refuses the whole mail, so it never goes out with part of its recipients.
    for (const QString& address : mail.addresses)
        if (!IsPlainMailbox(address))
            return vc::refuse("XdgEmailLauncher::Launch",
                              "not a plain mailbox: \"" + address.toStdString() + "\"");
    // Looked up again at each launch, as an earlier IsAvailable may no longer hold.
    const QString program = XdgEmailPath();
    if (program.isEmpty())
        return vc::refuse("XdgEmailLauncher::Launch", "xdg-email is not on the path");

    std::vector<std::string> arguments;
    for (const QString& argument : Arguments(mail))
        arguments.push_back(argument.toStdString());
    MailProgramProcess process(program.toStdString(), arguments);
    if (!process.Started())
        return vc::refuse("XdgEmailLauncher::Launch",
                          "xdg-email did not start: " + std::string(std::strerror(process.StartError())));
    switch (WaitForEarlyEnd(process, early_failure_wait_)) {
    case MailProgramProcess::State::running:
        // The compose window is open: the mail is the user's now.
        process.LetGo();
        return vc::Status::ok();
    case MailProgramProcess::State::succeeded:
        return vc::Status::ok();
    // Leaves the switch for the refusal below, which tells how the program ended.
    case MailProgramProcess::State::failed:
        break;
    }
    return vc::refuse("XdgEmailLauncher::Launch", "xdg-email ended with " + process.Ending());
}

} // namespace vc::mail
