// Starting a program of the user's choosing: the arguments reach it as they
// were given, one each, however they look; a program that cannot be started
// says so.
#include "support/temp_dir.h"
#include "support/ui/wait_until.h"
#include "ui/components/shell/process_launcher.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vc::test::process_launcher_test {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DetachedProcessLauncher, PassesEachArgumentIntactWithoutAShell)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string()) + "/";
    // Read by a shell, this name would end the command and start another.
    const QString source = folder + "a\"; touch injected; echo \".cpp";
    const QString target = folder + "copy $(touch injected2).cpp";
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
    }
    DetachedProcessLauncher launcher;
    QString reason;

    ASSERT_TRUE(launcher.StartDetached(QStringLiteral("cp"), {source, target}, &reason))
        << reason.toStdString();

    EXPECT_TRUE(vc::test::WaitUntil([&] { return ReadAll(target) == "content"; }, 20000));
    EXPECT_FALSE(QFile::exists(folder + "injected"));
    EXPECT_FALSE(QFile::exists(folder + "injected2"));
}

TEST(DetachedProcessLauncher, AProgramThatCannotStartFailsWithAReason)
{
    TempDir dir;
    const QString missing = QString::fromStdString(dir.path().string()) + "/no such program";
    for (const QString& program : {missing, QString()}) {
        SCOPED_TRACE(program.toStdString());
        DetachedProcessLauncher launcher;
        QString reason;
        EXPECT_FALSE(launcher.StartDetached(program, {QStringLiteral("a.cpp")}, &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
}

} // namespace
} // namespace vc::test::process_launcher_test
