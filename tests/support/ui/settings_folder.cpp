/*
 * Points the user scope of QSettings at a new temporary folder as each test starts, through a
 * googletest listener that holds the folder until the test ends.
 */
#include "support/ui/settings_folder.h"

#include "support/temp_dir.h"

#include <QSettings>

#include <memory>

namespace vc::test {
namespace {

class SettingsFolderPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        folder_ = std::make_unique<TempDir>();
        const QString path = QString::fromStdString(folder_->path().string());
        // QSettings takes its path when constructed, so an object made before this call keeps its
        // earlier location.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { folder_.reset(); }

private:
    std::unique_ptr<TempDir> folder_;
};

} // namespace

::testing::TestEventListener* NewSettingsFolderPerTest()
{
    // The listener list it is appended to takes ownership and deletes it.
    return new SettingsFolderPerTest;
}

} // namespace vc::test
