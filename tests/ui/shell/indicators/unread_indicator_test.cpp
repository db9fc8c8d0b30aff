// The notification-area icon shows while unread documents or messages
// exist; its appearance plays one sound, chosen from the user's options.
#include "indicators_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vc::test {
namespace {

using vc::shell::ShellSound;

// Documents fill %1 and messages %2, so Tip(2, 3) ends in "(2 unread documents, 3 unread
// messages)". The wording has no singular: Tip(1, 0) still says "1 unread documents".
QString Tip(int documents, int messages)
{
    return QStringLiteral("Vellumcrest (%1 unread documents, %2 unread messages)")
        .arg(documents)
        .arg(messages);
}

TEST(UnreadIndicator, IconComesWithOneSoundChangesItsTipAndGoesWhenAllIsRead)
{
    IndicatorsFixture f;
    f.tray_available = true;
    // The fixture's own indicators exist before tray_available changes, so this test builds its
    // own from ports made after the flag is set.
    vc::shell::CMainFrameIndicators indicators(f.IndicatorPorts());

    indicators.UpdateUnreadIndicator();
    EXPECT_FALSE(indicators.HasTrayIcon()) << "nothing unread";

    f.unread_documents.unread = 1;
    indicators.UpdateUnreadIndicator();
    ASSERT_TRUE(indicators.HasTrayIcon());
    EXPECT_EQ(indicators.TrayIcon()->tip(), Tip(1, 0));
    EXPECT_EQ(f.harness.sounds.played, (std::vector<ShellSound>{ShellSound::NewDocument}));

    f.unread_documents.unread = 2;
    f.unread_messages = 3;
    indicators.UpdateUnreadIndicator();
    EXPECT_EQ(indicators.TrayIcon()->tip(), Tip(2, 3));
    // The sound belongs to the icon's appearance, not to the count. The icon is already there, so
    // going from 1 document to 2 documents and 3 messages adds no second sound.
    EXPECT_EQ(f.harness.sounds.played.size(), 1u) << "more unread items change the tip only";

    f.unread_documents.unread = 0;
    f.unread_messages = 0;
    indicators.UpdateUnreadIndicator();
    EXPECT_FALSE(indicators.HasTrayIcon());

    // The icon was removed just before, so this counts as a new appearance and plays again. The
    // record of sounds is never cleared, which is why the expected list holds both sounds in
    // order.
    f.unread_messages = 1;
    indicators.UpdateUnreadIndicator();
    EXPECT_TRUE(indicators.HasTrayIcon());
    EXPECT_EQ(f.harness.sounds.played,
              (std::vector<ShellSound>{ShellSound::NewDocument, ShellSound::NewMessage}));
}

TEST(UnreadIndicator, TheSoundFollowsTheOptions)
{
    QTemporaryDir folder;
    const QString chosen = folder.filePath("chosen.wav");
    {
        // The inner scope closes the file before any case runs, so the indicators find a complete
        // regular file. The folder is declared outside the loop because its destructor would
        // delete the file.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    struct Case
    {
        const char* name;
        int documents;
        std::size_t messages;
        bool document_sound;
        bool message_sound;
        bool document_path_set;
        bool message_path_set;
        std::vector<ShellSound> built_in;
        int files;
    };
    // Documents come first: with both kinds unread and both sounds on, only the document sound
    // plays. A message sound needs unread messages as well as its option, so the last case stays
    // silent although message_sound is on. A chosen file takes the place of the built-in sound and
    // is not played in addition to it.
    const Case cases[] = {
        {"document built-in", 1, 1, true, true, false, false, {ShellSound::NewDocument}, 0},
        {"document file", 1, 0, true, true, true, false, {}, 1},
        {"document sound off, messages unread", 1, 1, false, true, false, false, {ShellSound::NewMessage}, 0},
        {"message file", 0, 1, true, true, false, true, {}, 1},
        {"both off", 1, 1, false, false, false, false, {}, 0},
        {"document sound off, no messages", 1, 0, false, true, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case starts without an icon, so each update is a first appearance
        // and may choose a sound.
        IndicatorsFixture f;
        auto& options = f.Options();
        options.SetLocalItem(&COptions::LocalItems::document_sound, c.document_sound);
        options.SetLocalItem(&COptions::LocalItems::message_sound, c.message_sound);
        options.SetLocalItem(&COptions::LocalItems::document_sound_path,
                             c.document_path_set ? chosen.toStdString() : std::string());
        options.SetLocalItem(&COptions::LocalItems::message_sound_path,
                             c.message_path_set ? chosen.toStdString() : std::string());
        f.unread_documents.unread = c.documents;
        f.unread_messages = c.messages;
        f.indicators.UpdateUnreadIndicator();
        EXPECT_EQ(f.harness.sounds.played, c.built_in);
        // The expected list is c.files copies of the path: one entry for 1, an empty list for 0.
        EXPECT_EQ(f.harness.sounds.played_files, std::vector<QString>(c.files, chosen));
    }
}

TEST(UnreadIndicator, WithoutANotificationAreaNothingShowsAndNothingFails)
{
    IndicatorsFixture f; // tray_available is false, as offscreen
    f.unread_messages = 2;
    f.indicators.UpdateUnreadIndicator();
    // The icon object exists even when it cannot be shown. That keeps the once-per-appearance rule
    // working: the second update below finds it and plays nothing more.
    ASSERT_TRUE(f.indicators.HasTrayIcon());
    EXPECT_FALSE(f.indicators.TrayIcon()->IsShown());
    f.unread_messages = 3;
    f.indicators.UpdateUnreadIndicator();
    EXPECT_EQ(f.harness.sounds.played.size(), 1u);
}

TEST(UnreadIndicator, ASoundPathThatIsNoRegularFileIsNotOpened)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("pipe");
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends, so either
    // could hang the user interface. The link to the device checks that the target's type counts,
    // not the name's.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString device_link = folder.filePath("device");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device_link));
    for (const QString& path :
         {QStringLiteral("/dev/zero"), fifo, device_link, folder.path(), folder.filePath("missing.wav")}) {
        SCOPED_TRACE(path.toStdString());
        IndicatorsFixture f;
        f.Options().SetLocalItem(&COptions::LocalItems::document_sound_path, path.toStdString());
        f.unread_documents.unread = 1;
        f.indicators.UpdateUnreadIndicator();
        EXPECT_TRUE(f.harness.sounds.played_files.empty());
        EXPECT_TRUE(f.harness.sounds.played.empty()) << "a bad file is skipped, not replaced";
        EXPECT_TRUE(f.indicators.HasTrayIcon());
    }
}

TEST(UnreadIndicator, TrayDoubleClickOpensMessagesThenDocumentsElseRefreshes)
{
    struct Case
    {
        int documents;
        std::size_t messages;
        vc::shell::AreaType area;
        std::uint32_t filter;
    };
    using vc::shell::AreaType;
    // With both kinds unread, messages win, and documents are opened only when no message is
    // unread. Each case also expects its own filter on the opened area.
    const Case cases[] = {
        {1, 1, AreaType::Messages, 201},
        {1, 0, AreaType::Documents, 107},
    };
    for (const Case& c : cases) {
        IndicatorsFixture f;
        f.views.active = AreaType::Users;
        f.unread_documents.unread = c.documents;
        f.unread_messages = c.messages;
        f.window.minimized = true;
        // No update ran before this click, so the choice of area must come from the unread counts
        // at the time of the click, not from an earlier icon state.
        f.indicators.OnWindowMessage(2025, 0, vc::shell::CMainFrameIndicators::kLeftDoubleClick);
        EXPECT_EQ(f.views.active, c.area);
        EXPECT_EQ(f.views.filters[c.area], c.filter);
        EXPECT_TRUE(f.window.Called("BringToForeground"));
        EXPECT_FALSE(f.window.minimized) << "restored";
    }

    IndicatorsFixture f;
    f.unread_messages = 1;
    f.indicators.UpdateUnreadIndicator();
    // The count drops without an update, which leaves an icon on show for something already read.
    // Only the double click below notices that and removes it, leaving the active area alone.
    f.unread_messages = 0;
    f.views.active = AreaType::Users;
    f.indicators.OnWindowMessage(2025, 0, 0x0201); // a single click does nothing
    EXPECT_TRUE(f.indicators.HasTrayIcon());
    EXPECT_FALSE(f.window.Called("BringToForeground"));
    f.indicators.OnWindowMessage(2025, 0, vc::shell::CMainFrameIndicators::kLeftDoubleClick);
    EXPECT_FALSE(f.indicators.HasTrayIcon()) << "a stale icon goes";
    EXPECT_EQ(f.views.active, AreaType::Users);
}

} // namespace
} // namespace vc::test
