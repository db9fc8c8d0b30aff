#pragma once
// What the local folders need to know of the session: where the data
// directory is, whose folders they are, and the user names of the local
// database. The program answers from the main window (and its engine).
#include <QString>
#include <QStringList>

namespace vc::shell {

class MainFramePort;

class FolderSession
{
public:
    virtual ~FolderSession() = default;

    virtual QString DataDirectory() const = 0;
    virtual QString UserName() const = 0;
    virtual QString OfficeName() const = 0;
    // Fills the names of the local database; false when there is no session to ask.
    virtual bool UserNames(QStringList& names) = 0;
};

class MainFrameFolderSession final : public FolderSession
{
public:
    explicit MainFrameFolderSession(MainFramePort& frame) : frame_(frame) {}

    QString DataDirectory() const override;
    QString UserName() const override;
    QString OfficeName() const override;
    // Only while the window's and the engine's sessions agree on online or offline.
    bool UserNames(QStringList& names) override;

private:
    MainFramePort& frame_;
};

} // namespace vc::shell
