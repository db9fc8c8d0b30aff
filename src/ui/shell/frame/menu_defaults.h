#pragma once
// The default (bold) item of the documents, messages and users menus: the
// command a double click runs there. The main window sets the documents and
// messages menus whenever the user's data is reloaded; the lists' context
// menus ask as they open.
//
// A menu without the chosen command keeps the default it had. Everything
// runs on the user-interface thread.
class QMenu;

namespace vc::shell {

class DocumentsArea;
class EnginePort;
class MainFramePort;
class UserDirectoryArea;

struct MenuDefaultsPorts
{
    MainFramePort& frame;
    EnginePort& engine;
    DocumentsArea& documents;
    UserDirectoryArea& users;
};

class MenuDefaults
{
public:
    static constexpr int kEditDocumentCommand = 32788;
    static constexpr int kViewDocumentCommand = 32785;
    static constexpr int kViewMessageCommand = 32818;
    static constexpr int kReplyCommand = 32820;
    static constexpr int kReplyAllCommand = 32835;
    static constexpr int kNewMessageCommand = 32819;
    static constexpr int kNewChatCommand = 61214;

    explicit MenuDefaults(const MenuDefaultsPorts& ports) : ports_(ports) {}

    // While options are loaded: Edit or View as the documents area runs
    // them on a double click; when it asks each time, the menu is left.
    void SetDocumentMenuDefault(QMenu& menu) const;
    // View; with options loaded and the engine online, the user's choice
    // for double clicks on messages (View, Reply or Reply All).
    void SetMessageMenuDefault(QMenu& menu) const;
    // While online: New Chat when the first selected user is known, online
    // and someone else, otherwise a new message.
    void SetUserMenuDefault(QMenu& menu) const;

private:
    MenuDefaultsPorts ports_;
};

} // namespace vc::shell
