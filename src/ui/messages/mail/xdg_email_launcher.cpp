#include "ui/messages/mail/xdg_email_launcher.h"

#include "ui/messages/mail/mailbox_check.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vc::mail {

namespace {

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

} // namespace

bool XdgEmailLauncher::IsAvailable() const
{
    return !XdgEmailPath().isEmpty();
}

QString XdgEmailLauncher::MailtoLink(const QStringList& addresses)
{
    QStringList encoded;
    for (const QString& address : addresses)
        encoded << EncodedMailbox(address);
    return QStringLiteral("mailto:") + encoded.join(u',');
}

QStringList XdgEmailLauncher::Arguments(const MailLaunch& mail)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!mail.subject.isEmpty())
        arguments << QStringLiteral("--subject") << mail.subject;
    if (!mail.body.isEmpty())
        arguments << QStringLiteral("--body") << mail.body;
    for (const QString& file : mail.attachments)
        arguments << QStringLiteral("--attach") << file;
    if (!mail.addresses.isEmpty())
        arguments << MailtoLink(mail.addresses);
    return arguments;
}

vc::Status XdgEmailLauncher::Launch(const MailLaunch& mail)
{
    for (const QString& address : mail.addresses)
        if (!IsPlainMailbox(address))
            return vc::refuse("XdgEmailLauncher::Launch",
                              "not a plain mailbox: \"" + address.toStdString() + "\"");
    const QString program = XdgEmailPath();
    if (program.isEmpty())
        return vc::refuse("XdgEmailLauncher::Launch", "xdg-email is not on the path");

    QProcess process;
    process.setProgram(program);
    process.setArguments(Arguments(mail));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    bool ended = false;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, end);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    process.start();
    if (!ended)
        loop.exec();
    if (process.error() == QProcess::FailedToStart)
        return vc::refuse("XdgEmailLauncher::Launch", "xdg-email did not start");
    if (process.exitStatus() != QProcess::NormalExit)
        return vc::refuse("XdgEmailLauncher::Launch", "xdg-email ended abnormally");
    if (process.exitCode() != 0)
        return vc::refuse("XdgEmailLauncher::Launch",
                          "xdg-email ended with status " + std::to_string(process.exitCode()));
    return vc::Status::ok();
}

} // namespace vc::mail
