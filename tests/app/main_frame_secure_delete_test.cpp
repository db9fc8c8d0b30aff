// The program's secure deletion of the files the engine's streams give up:
// a work file that a newer version replaces on a worker thread reaches the
// session's wiper, which overwrites the old content (seen through a
// descriptor the recording wiper keeps open); once the window's wiring goes,
// the hook is the plain delete again, which a second name of the file shows.
#include "app/client_app.h"
#include "app/main_frame_wiring.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"
#include "support/shell/recording_wiper.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

#include <thread>
#include <unistd.h>

namespace vc::app {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The newer version written over the work file as the reconstruction
// writes it, on a thread of its own.
void WriteNewerVersion(const QString& path, const QByteArray& content)
{
    std::thread writer([&] {
        FileOutputStream stream(path.toStdString(), false, false, vc::platform::File());
        EXPECT_TRUE(stream.AppendData(reinterpret_cast<const std::uint8_t*>(content.constData()),
                                      static_cast<std::uint32_t>(content.size()), true));
        EXPECT_TRUE(stream.SetEndOfData());
    });
    writer.join();
}

TEST(MainFrameSecureDelete, AWorkFileReplacedByANewerVersionReachesTheSessionsWiper)
{
    QTemporaryDir dir;
    const QString work = dir.path() + "/work/Plan.odt";
    const QString other_name = dir.path() + "/other-name";
    const QByteArray old_content(4096, 'o');
    const QByteArray new_content("version 2");
    {
        test::ScriptedPrompter prompter;
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        shell::SecureDeleteManager& queue = app.Wiring()->SecureDeleter();
        test::RecordingWiper wiper;
        queue.SetWiper(&wiper);
        const std::array<std::uint8_t, shell::SecureDeleter::kSeedBytes> seed{3};
        queue.Seed(seed.data());
        queue.Start(dir.path() + "/wipe/", 1, 1);
        ASSERT_TRUE(queue.IsRunning());

        ASSERT_TRUE(QDir().mkpath(dir.path() + "/work"));
        WriteAll(work, old_content);

        WriteNewerVersion(work, new_content);
        EXPECT_EQ(ReadAll(work), new_content);
        ASSERT_TRUE(test::WaitUntil([&] { return !wiper.wiped().empty() && queue.IsIdle(); }, 30000));
        const std::vector<test::RecordingWiper::Wiped> wiped = wiper.wiped();
        ASSERT_EQ(wiped.size(), 1u);
        EXPECT_EQ(wiped[0].before, old_content);
        EXPECT_EQ(wiped[0].outcome, shell::WipeOutcome::Wiped);
        EXPECT_EQ(wiped[0].after.size(), old_content.size());
        EXPECT_FALSE(wiped[0].after.contains(QByteArray(64, 'o'))) << "overwritten, not only unlinked";
        EXPECT_EQ(QDir(dir.path() + "/work").entryList(QDir::Files | QDir::Hidden), QStringList{"Plan.odt"});

        queue.Stop();
        queue.SetWiper(nullptr);
        app.ExitInstance(0);
    }

    // Without the window, a replaced file is unlinked where it stands.
    WriteAll(work, old_content);
    ASSERT_EQ(::link(work.toStdString().c_str(), other_name.toStdString().c_str()), 0);
    WriteNewerVersion(work, new_content);
    EXPECT_EQ(ReadAll(work), new_content);
    EXPECT_EQ(ReadAll(other_name), old_content);
}

} // namespace
} // namespace vc::app
