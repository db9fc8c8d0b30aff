#pragma once
// Local folders for shell tests: paths below a root the test gives (made on
// disk when asked to create), with the cleaning and removal recorded.
#include "support/shell/call_log.h"
#include "ui/shell/ports/local_folders_port.h"

#include <QDir>

#include <functional>

namespace vc::test {

class FakeLocalFolders : public vc::shell::LocalFoldersPort, public CallLog
{
public:
    explicit FakeLocalFolders(QString root)
        : root_(QDir(root).filePath(QStringLiteral("alice - office")) + "/")
    {}

    QString GetUserRootFolder(bool create) override { return Folder(QString(), create); }
    QString GetWorkingFolder(bool create) override { return Folder(QStringLiteral("work/"), create); }
    QString GetSecureDeleteTempFolder() override { return Folder(QStringLiteral("wipe/"), true); }
    void CleanTempFolder() override
    {
        Record("CleanTempFolder");
        if (while_cleaning)
            while_cleaning();
    }
    bool RemoveEmptyFolders(const QString& folder) override
    {
        Record("RemoveEmptyFolders " + (folder.isEmpty() ? std::string("<root>") : folder.toStdString()));
        return false;
    }

    // Runs inside every CleanTempFolder.
    std::function<void()> while_cleaning;

private:
    QString Folder(const QString& below, bool create)
    {
        const QString path = root_ + below;
        if (create)
            QDir().mkpath(path);
        return path;
    }

    QString root_;
};

} // namespace vc::test
