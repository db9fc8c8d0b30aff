#pragma once
// What the share-list editor of the document dialogs needs of the program:
// the union of the share lists of a folder's documents, the signed-in user's
// and the office's names, the log pane's debug lines, the users tree's
// services, the share-group confirmation, the prompter and the wait
// indicator. Everything outlives the editor.
#include <QString>
#include <QStringList>

class Prompter;
class WaitIndicator;
class vellumcrest_object_share_list;
struct UsersTreeServices;

namespace vc::shell {
class AccountDialogs;
}

class ShareListEditorServices
{
public:
    virtual ~ShareListEditorServices() = default;

    // The engine's union of the share lists of the documents directly in the
    // folder; false when there is none.
    virtual bool SetShareListFromUsers(vellumcrest_object_share_list& share_list,
                                       const QStringList& folder_names) = 0;
    virtual QString GetCurrentUserName() const = 0;
    virtual QString GetOfficeName() const = 0;
    // A line in the log pane when the user asked for debug messages.
    virtual void ShowDebugMessage(const QString& text) = 0;
    virtual UsersTreeServices GetUsersTreeServices() = 0;
    virtual vc::shell::AccountDialogs& GetAccountDialogs() = 0;
    virtual Prompter& GetPrompter() = 0;
    virtual WaitIndicator& GetWaitIndicator() = 0;
};
