// The settings store: values under section and entry, read back as written,
// absent values answered by the caller's default.
#include "ui/components/profile/profile.h"

#include <QFile>
#include <QSettings>
#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each value is read through a new Profile, so it has to come from the store and not from the
// object that wrote it.
TEST(Profile, ValuesReadBackAsWrittenUnderTheirSection)
{
    Profile profile;
    // The length is given because the first byte is zero: read as a C string, the array would be
    // empty.
    const QByteArray binary("\x00\x01\xff\x2c", 4);
    profile.WriteProfileBinary("Dialog Settings", "Sharing Dialog", binary);
    profile.WriteProfileString("Warnings", "Database Path", QString::fromUtf8("C:\\Data\\Bjørn"));
    profile.WriteProfileInt("Main Window Settings", "Double Buffer List Drawing", -3);

    EXPECT_EQ(Profile().GetProfileBinary("Dialog Settings", "Sharing Dialog"), binary);
    EXPECT_EQ(Profile().GetProfileString("Warnings", "Database Path"), QString::fromUtf8("C:\\Data\\Bjørn"));
    // The default of 7 differs from the stored -3, so a value that was not found cannot pass for
    // it.
    EXPECT_EQ(Profile().GetProfileInt("Main Window Settings", "Double Buffer List Drawing", 7), -3);
    // The same entry name in another section is another value.
    EXPECT_FALSE(Profile().GetProfileBinary("Warnings", "Sharing Dialog").has_value());

    // Reads past the class to pin down the stored form: the key is the section, a slash and the
    // entry, and the bytes are kept as a byte array.
    const QSettings settings(Profile::kOrganisation, Profile::kApplication);
    EXPECT_EQ(settings.value("Dialog Settings/Sharing Dialog").toByteArray(), binary);
}

// Each write of the settings file replaces it whole: a new file, a new inode.
ino_t SettingsFileInode()
{
    struct stat status = {};
    const QString file = QSettings(Profile::kOrganisation, Profile::kApplication).fileName();
    // 0 stands for a file that is not there, which is why the test below first makes sure it has a
    // real number.
    return stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST(Profile, SeveralValuesGoInOneWriteAndAWriteThatChangesNothingLeavesTheFileAlone)
{
    Profile profile;
    // One call carries a string and a binary value for two sections, the second of them nested in
    // the first by its slash.
    profile.WriteProfileValues(
        {{"Message Type Settings", "Main Window Position", QStringLiteral("0 0 300 400 1")},
         {"Message Type Settings/Control Bars", "State", QByteArray("\x01\x02", 2)}});
    const ino_t written = SettingsFileInode();
    ASSERT_NE(written, 0u);
    EXPECT_EQ(Profile().GetProfileString("Message Type Settings", "Main Window Position"), "0 0 300 400 1");
    EXPECT_EQ(Profile().GetProfileBinary("Message Type Settings/Control Bars", "State"),
              QByteArray("\x01\x02", 2));

    // The same values again, first together and then one by itself: neither call may write, so the
    // inode stays.
    profile.WriteProfileValues(
        {{"Message Type Settings", "Main Window Position", QStringLiteral("0 0 300 400 1")},
         {"Message Type Settings/Control Bars", "State", QByteArray("\x01\x02", 2)}});
    profile.WriteProfileString("Message Type Settings", "Main Window Position",
                               QStringLiteral("0 0 300 400 1"));
    EXPECT_EQ(SettingsFileInode(), written);

    // Only the 300 becomes 310 while the binary value is as before; one changed value among
    // several is enough for a write.
    profile.WriteProfileValues(
        {{"Message Type Settings", "Main Window Position", QStringLiteral("0 0 310 400 1")},
         {"Message Type Settings/Control Bars", "State", QByteArray("\x01\x02", 2)}});
    EXPECT_NE(SettingsFileInode(), written);
    EXPECT_EQ(Profile().GetProfileString("Message Type Settings", "Main Window Position"), "0 0 310 400 1");
}

TEST(Profile, MissingValuesGiveTheDefault)
{
    const Profile profile;
    EXPECT_FALSE(profile.GetProfileBinary("Dialog Settings", "Notes Dialog").has_value());
    EXPECT_EQ(profile.GetProfileString("Warnings", "Database Path", "none"), "none");
    // An entry that does not exist gives the caller's 5, just as the string read above gives
    // "none".
    EXPECT_EQ(profile.GetProfileInt("Warnings", "Database Path", 5), 5);
}

TEST(Profile, EveryTestStartsWithEmptySettings)
{
    // Written by the first test above; each test has a folder of its own.
    EXPECT_FALSE(Profile().GetProfileBinary("Dialog Settings", "Sharing Dialog").has_value());
    // The settings lie under the temporary directory, so the tests leave the user's own settings
    // alone.
    EXPECT_TRUE(QSettings(Profile::kOrganisation, Profile::kApplication)
                    .fileName()
                    .startsWith(QString::fromStdString(std::filesystem::temp_directory_path().string())));
}

} // namespace
