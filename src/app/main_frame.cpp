/*
 * Builds the program's top-level window and turns its menu items, toolbar buttons and hook calls
 * into command ids, status bar states and views. MyLoadFrame fills actions_ with one action per
 * command id. Later lookups, ticks, toolbar buttons and routed commands go through that map, so it
 * has to run before they can find anything. A chosen item ends in run_command_, except Exit, which
 * closes the window. The centre holds either the splash or the session view, and ShowCentral swaps
 * them without destroying either. The first show also restores the stored placement and bars, so
 * the toolbar must exist by then.
 */
#include "app/main_frame.h"

#include "app/menu_caption_mnemonic.h"
#include "app/trace_log_file.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/menus/steady_tool_bar.h"
#include "ui/components/profile/profile.h"
#include "ui/components/shell/file_types.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/frame/menu_defaults.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_splash_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/frame_parts/toolbar_icons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QToolBar>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace vc::app {
namespace {

// Zero is reserved in these tables: AddCommand turns it into a separator and never looks it up as
// a command.
constexpr int kSeparator = 0;
const QString kSettingsSection = QStringLiteral("Main Window Settings");
const QString kBarsSection = QStringLiteral("Main Window Settings/Control Bars");
constexpr int kExitCommand = 57665;
constexpr int kMainFrameAboutCommand = 57664;
constexpr int kNewFolderCommand = 32778;

// The menus, grouped as the user looks for them; 0 is a separator. Documents
// come second and Messages third, and the fifth menu holds Status Window.
constexpr std::initializer_list<int> kFileMenu{32773, 32774, kSeparator, 32860, kSeparator, kExitCommand};
// The Documents menu is split in two lists because the submenus of kDocumentsSubMenus go between
// them.
constexpr std::initializer_list<int> kDocumentsMenuHead{32794, 32841, kSeparator};
constexpr std::initializer_list<int> kDocumentsMenuTail{kSeparator, shell::kDocumentSelectAllCommand};
constexpr std::initializer_list<int> kDocumentMenu{32776, 32889, 32852, 32795, 32822, 32824,
                                                   32823, 32825, 32826, 32839, 32805, 32804};
constexpr std::initializer_list<int> kWorkingMenu{32788, 32811, 32785, 32812, 32802, 32867,
                                                  32809, 32810, 32849, 32850, 32851};
constexpr std::initializer_list<int> kLocksMenu{32790, 32791, 32816, 32787, 32817, 32865, 32828};
constexpr std::initializer_list<int> kToolsMenu{
    shell::kDocumentSearchCommand, 32873, 32871, 32909, 32815, 32897, 32847};
constexpr std::initializer_list<int> kExportMenu{32807, 32808, 32781, 32777, 32895};
constexpr std::initializer_list<int> kMessagesMenu{32818,
                                                   32819,
                                                   32820,
                                                   32835,
                                                   32821,
                                                   61213,
                                                   kSeparator,
                                                   shell::kMessageSearchCommand,
                                                   kSeparator,
                                                   32827,
                                                   32846,
                                                   32896,
                                                   kSeparator,
                                                   32830,
                                                   32831,
                                                   kSeparator,
                                                   32832,
                                                   32833,
                                                   kSeparator,
                                                   32843,
                                                   32834,
                                                   32859,
                                                   32782,
                                                   kSeparator,
                                                   shell::kMessageSelectAllCommand};
constexpr std::initializer_list<int> kChatMenu{32780};
// Status Window has to stay the last entry, because MyLoadFrame makes the menu's last item the
// checkable one.
constexpr std::initializer_list<int> kViewMenu{shell::kBackCommand, shell::kForwardCommand, kSeparator,
                                               shell::kStatusWindowCommand};
// Delete and Select All of whichever area fills the right pane, with their keys.
constexpr std::initializer_list<int> kEditMenu{shell::kDeleteCommand, shell::kSelectAllCommand};
constexpr std::initializer_list<int> kBackupMenu{32868, 32829, 32772, kSeparator, 32869, kSeparator, 32870};
constexpr std::initializer_list<int> kUsersMenu{61214, kSeparator, 32861, 32862};
constexpr std::initializer_list<int> kAccountMenu{32863, 32775, 32813,      32848, kSeparator, 32798,
                                                  32887, 32888, kSeparator, 32793, 32796,      kSeparator,
                                                  32890, 32891, 32892,      32893, 32894};
constexpr std::initializer_list<int> kHelpMenu{57670, shell::kUsersGuideCommand, shell::kErrorLogCommand,
                                               kSeparator, kMainFrameAboutCommand};

// One submenu of the Documents menu.
struct SubMenu
{
    const char* title;
    // An initializer_list does not own its elements, so this must refer to one of the named lists
    // above. A braced list written in place could be gone by the time the menu is built.
    std::initializer_list<int> ids;
};
// The documents commands by what they do to a document.
const std::initializer_list<SubMenu> kDocumentsSubMenus{{"&Document", kDocumentMenu},
                                                        {"&Working", kWorkingMenu},
                                                        {"&Locks", kLocksMenu},
                                                        {"&Tools", kToolsMenu},
                                                        {"E&xport", kExportMenu}};

// The toolbar's buttons grouped by area, each with its fly-by text for the
// status bar; 0 is a separator. Search follows the active area.
struct ToolButton
{
    int command_id;
    // Null for a separator, which BuildToolBar leaves behind before it reads the text.
    const char* fly_by;
};
constexpr std::initializer_list<ToolButton> kToolBar{
    {32794, "Import files into the open folder"},
    {32788, "Edit the selected document"},
    {32785, "View the selected document"},
    {32802, "Work with the latest version of the selected documents"},
    {32790, "Check out the selected documents"},
    {32791, "Check in the selected documents"},
    {32871, "Open the work folder of the selected folder"},
    {kSeparator, nullptr},
    {shell::kToolbarSearchCommand, "Search the messages in the messages area, the documents elsewhere"},
    {kSeparator, nullptr},
    {32819, "Write a new message"},
    {32820, "Reply to the sender of the selected message"},
    {32835, "Reply to the sender and all recipients of the selected message"},
    {kSeparator, nullptr},
    {32780, "Start a new chat"}};

// Passes the length along, since a string_view need not end in a null character.
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Makes the window with the splash in the centre and a disconnected status bar, but without menus
// or toolbar. MyLoadFrame has to follow before the status bar can ask for its popup, as
// ShowStatusPopupMenu treats a missing status menu as fatal.
CMainFrame::CMainFrame(std::function<void(int command_id)> run_command, QWidget* parent)
    : VellumcrestFrameWnd(parent), run_command_(std::move(run_command))
{
    setWindowTitle(QStringLiteral("Vellumcrest"));
    splash_ = new shell::CHostSplashView(this);
    setCentralWidget(splash_);
    status_bar_ = new shell::CClientStatusBar(this);
    status_bar_->SetConnectionState(shell::ConnectionDisplay::Disconnected, {});
    status_bar_->SetStatusMenuHandler([this](const QPoint& global) { ShowStatusPopupMenu(global); });
    setStatusBar(status_bar_);
    resize(kMinimumWidth, kFirstStartHeight);
}

CMainFrame::~CMainFrame() = default;

// Gives null for a separator, for an id without a captioned row in the command table and for an id
// that already has an action. A command listed twice therefore appears only in the place that is
// built first. The host becomes the action's parent, which MenuHolding relies on to find the menu
// again.
QAction* CMainFrame::AddCommand(QWidget* host, int command_id)
{
    if (command_id == kSeparator) {
        auto* separator = new QAction(host);
        separator->setSeparator(true);
        host->addAction(separator);
        return nullptr;
    }
    const shell::CommandRow* row = shell::FindCommandRow(command_id);
    if (row == nullptr || row->text == nullptr || row->text[0] == '\0' || actions_.contains(command_id))
        return nullptr;
    const shell::CommandLabel texts = shell::CommandLabelOf(row->text);
    auto* action = new QAction(ToQString(texts.label), host);
    // Shown on the status bar's message pane while the item is highlighted.
    if (!texts.prompt.empty())
        action->setStatusTip(ToQString(texts.prompt));
    host->addAction(action);
    // The id travels with the action, so code that holds only the action can tell which command it
    // stands for.
    action->setData(command_id);
    connect(action, &QAction::triggered, this,
            [this, command_id] { OnCommand(static_cast<std::uint32_t>(command_id)); });
    actions_.insert(command_id, action);
    return action;
}

// Returns true when the command was taken. Exit is handled here by closing the window, so
// run_command_ never gets it from this method. An id without an action, or a window without a
// run_command_, gives false and leaves the command to the caller.
bool CMainFrame::OnCommand(std::uint32_t command_id)
{
    // Only the ids of the window's own items: the commands its dialogs and
    // child windows route to their parents first stay theirs.
    const int id = static_cast<int>(command_id);
    if (!actions_.contains(id))
        return false;
    if (id == kExitCommand) {
        close();
        return true;
    }
    if (!run_command_)
        return false;
    run_command_(id);
    return true;
}

// Builds the menus first and the toolbar last, because the toolbar reuses the actions the menus
// have made. The order of the add_menu calls is the order on the menu bar.
void CMainFrame::MyLoadFrame(const QString& templates_folder)
{
    menuBar()->clear();
    // AddCommand refuses ids it finds in this map, so a second load with the old entries left in
    // would produce menus without their commands.
    actions_.clear();
    area_menus_.clear();
    const auto add_commands = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (const int id : ids)
            AddCommand(menu, id);
        return menu;
    };
    const auto add_menu = [this, &add_commands](const char* title, std::initializer_list<int> ids) {
        return add_commands(menuBar()->addMenu(QString::fromUtf8(title)), ids);
    };
    // File starts empty and is filled by the loop below, since the Status submenu has to be
    // slipped in just before Exit. The menu then ends with Status, a separator and Exit.
    QMenu* file = add_menu("&File", {});
    for (const int id : kFileMenu) {
        if (id == kExitCommand) {
            QMenu* status = file->addMenu(QStringLiteral("&Status"));
            status_menu_ = status;
            // Each status id needs a captioned row in the command table and must not be listed
            // earlier in the File menu, since AddCommand returns no action otherwise.
            for (const auto& item : shell::CMainFrameSession::kStatusItems)
                AddCommand(status, item.command_id)->setCheckable(true);
            file->addSeparator();
        }
        AddCommand(file, id);
    }

    QMenu* documents = menuBar()->addMenu(QStringLiteral("&Documents"));
    // Only menus that belong to a command area are recorded. File, View, Account and Help are not,
    // so AreaMenuOf cannot return them.
    area_menus_.insert(static_cast<int>(shell::CommandOwner::Documents), documents);
    BuildNewDocumentMenu(documents->addMenu(QStringLiteral("&New")), templates_folder);
    add_commands(documents, kDocumentsMenuHead);
    for (const SubMenu& sub : kDocumentsSubMenus)
        add_commands(documents->addMenu(QString::fromUtf8(sub.title)), sub.ids);
    add_commands(documents, kDocumentsMenuTail);

    area_menus_.insert(static_cast<int>(shell::CommandOwner::Messages), add_menu("&Messages", kMessagesMenu));
    area_menus_.insert(static_cast<int>(shell::CommandOwner::Chat), add_menu("&Chat", kChatMenu));
    // Marks Status Window, the last entry of kViewMenu, as checkable. ShowStatusWindow sets its
    // tick later.
    add_menu("&View", kViewMenu)->actions().back()->setCheckable(true);
    area_menus_.insert(static_cast<int>(shell::CommandOwner::Shared), add_menu("&Edit", kEditMenu));
    area_menus_.insert(static_cast<int>(shell::CommandOwner::Backup), add_menu("&Backup", kBackupMenu));
    area_menus_.insert(static_cast<int>(shell::CommandOwner::Users), add_menu("&Users", kUsersMenu));
    add_menu("&Account", kAccountMenu);
    add_menu("&Help", kHelpMenu);
    BuildToolBar();
}

// Puts the menus' own actions on a new toolbar, so a button and its menu item share text and
// state. Search has no menu item and is made here with the toolbar as its parent. It dies with the
// old toolbar, so actions_ must have been cleared before this runs again.
void CMainFrame::BuildToolBar()
{
    // A new bar each time: the old one takes its separators and Search along.
    delete tool_bar_;
    tool_bar_ = new CSteadyToolBar(QStringLiteral("Toolbar"), this);
    // saveState and restoreState recognise a toolbar by its object name. With another name, the
    // bar state stored by earlier sessions would no longer apply to it.
    tool_bar_->setObjectName(QStringLiteral("MainToolBar"));
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    tool_bar_->setIconSize(QSize(shell::kToolbarIconSize, shell::kToolbarIconSize));
    tool_bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The window's context menu would offer to hide it.
    tool_bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tool_bar_);
    std::vector<std::uint32_t> strip_buttons;
    for (const ToolButton& button : kToolBar)
        strip_buttons.push_back(static_cast<std::uint32_t>(button.command_id));
    // The menus that show the toolbar's pictures (the filter tree's folder menu) read them here.
    RegisterToolbar(shell::kMainToolbarStrip, shell::MainToolbarStrip(strip_buttons));
    for (const ToolButton& button : kToolBar) {
        // A separator's id 0 is never in actions_, so it falls through to AddCommand, which adds
        // the line and returns null. The loop then moves on before setting an icon or a tip.
        QAction* action = CommandAction(button.command_id);
        if (action != nullptr)
            tool_bar_->addAction(action);
        else
            action = AddCommand(tool_bar_, button.command_id);
        if (action == nullptr)
            continue;
        action->setIcon(QIcon(shell::DrawToolbarIcon(button.command_id)));
        // The ellipsis promises a dialog in a menu; a tip needs neither it nor the mnemonic.
        action->setToolTip(QString(action->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        // Replaces the prompt AddCommand took from the command table. The action is shared, so its
        // menu item shows this text on the status bar too.
        action->setStatusTip(QString::fromUtf8(button.fly_by));
    }
}

QMenu* CMainFrame::AreaMenuOf(shell::CommandOwner owner) const
{
    return area_menus_.value(static_cast<int>(owner));
}

void CMainFrame::UpdateMenuDefaults(const shell::MenuDefaults& defaults)
{
    // Edit and View share the Working menu: the default is marked there.
    if (QMenu* working = MenuHolding(shell::MenuDefaults::kEditDocumentCommand))
        defaults.SetDocumentMenuDefault(*working);
    if (QMenu* messages = AreaMenuOf(shell::CommandOwner::Messages))
        defaults.SetMessageMenuDefault(*messages);
}

// Works through the action's parent, which is the menu that first added it, even when the toolbar
// shows the same action. Search belongs to the toolbar, so the cast gives null for it.
QMenu* CMainFrame::MenuHolding(int command_id) const
{
    const QAction* action = CommandAction(command_id);
    return action == nullptr ? nullptr : qobject_cast<QMenu*>(action->parent());
}

QMenu* CMainFrame::StatusMenu() const
{
    return status_menu_;
}

void CMainFrame::ShowStatusPopupMenu(const QPoint& global)
{
    // The window builds this menu itself: without it the window is broken.
    if (status_menu_ == nullptr)
        VC_FATAL("CMainFrame::ShowStatusPopupMenu");
    // popup takes the top left corner, so the menu's height is subtracted first. For a click at y
    // 700 and a menu 120 high, it opens at 580 and ends where the user clicked.
    status_menu_->popup(QPoint(global.x(), global.y() - status_menu_->sizeHint().height()));
}

// Fills the New submenu with New Folder, one item per document type found in the templates folder,
// and Other. The three new_type maps are rebuilt along with it and later answer GetMenuText,
// NewTypeExtension and NewTypeTemplate.
void CMainFrame::BuildNewDocumentMenu(QMenu* menu, const QString& templates_folder)
{
    new_type_extension_.clear();
    new_type_template_.clear();
    new_type_names_.clear();
    const QString other_caption = QStringLiteral(" &Other...");
    // The types' mnemonics are the letters the fixed items leave.
    QSet<QChar> taken{CaptionMnemonic(other_caption)};
    if (const QAction* folder = AddCommand(menu, kNewFolderCommand))
        taken.insert(CaptionMnemonic(folder->text()));
    menu->addSeparator();
    int next_id = shell::kFirstNewDocumentCommand;
    QStringList extensions;
    if (!templates_folder.isEmpty()) {
        // Collects each extension once, in lower case and in the order of the file names. With
        // a.DOCX, b.docx and c.txt the list becomes .docx, .txt. Files without a suffix add
        // nothing.
        for (const QFileInfo& file : QDir(templates_folder).entryInfoList(QDir::Files, QDir::Name)) {
            const QString extension = file.suffix().isEmpty() ? QString() : "." + file.suffix().toLower();
            if (!extension.isEmpty() && !extensions.contains(extension))
                extensions << extension;
        }
    }
    for (const QString& extension : extensions) {
        QString name;
        QString template_file;
        // Types beyond the reserved id range are left out, and so are extensions for which
        // GetShellNewInfo finds nothing. Neither uses up an id, so the ids stay consecutive.
        if (next_id > shell::kLastNewDocumentCommand || !::GetShellNewInfo(extension, name, template_file))
            continue;
        // The extension and template maps are keyed by the type's name. When two extensions share
        // a name, the first keeps the entry and the second gets no item.
        if (new_type_extension_.contains(name))
            continue;
        QAction* action = menu->addAction(CaptionWithFreeMnemonic(name, taken));
        // Taken by value into the handler below, since next_id moves on with every type.
        const int id = next_id++;
        new_type_names_.insert(id, name);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] {
            if (run_command_)
                run_command_(id);
        });
        // Makes the type known to OnCommand, so the same id routed here from a menu built
        // elsewhere runs as well.
        actions_.insert(id, action);
        new_type_extension_.insert(name, extension);
        new_type_template_.insert(name, template_file);
    }
    // The id has moved past the first one only if a type was added. Without types, this avoids two
    // separators in a row.
    if (next_id > shell::kFirstNewDocumentCommand)
        menu->addSeparator();
    QAction* other = menu->addAction(other_caption);
    other->setData(shell::kNewOtherCommand);
    connect(other, &QAction::triggered, this, [this] {
        if (run_command_)
            run_command_(shell::kNewOtherCommand);
    });
    actions_.insert(shell::kNewOtherCommand, other);
}

// Sizes the rectangle first and moves it afterwards. On a 1920 by 1040 screen at the origin, a
// window 600 by 400 at left 1500, top 900 becomes 780 wide and lands at left 1140, top 640. A
// maximised window or an unknown screen gets the stored rectangle back unchanged.
QRect CMainFrame::PlacedRect(const QRect& stored, const QRect& screen, int show_command)
{
    if (show_command == kShowMaximized || screen.isEmpty())
        return stored;
    QRect placed = stored;
    placed.setWidth(std::max(placed.width(), kMinimumWidth));
    placed.setWidth(std::min(placed.width(), std::max(screen.width(), kMinimumWidth)));
    placed.setHeight(std::min(placed.height(), screen.height()));
    if (placed.right() > screen.right())
        placed.moveRight(screen.right());
    if (placed.bottom() > screen.bottom())
        placed.moveBottom(screen.bottom());
    // Left and top are corrected last so that they win when the window does not fit. On a screen
    // 700 wide, the 780 wide window starts at the left edge and runs over the right one, which
    // keeps the title and menus reachable.
    if (placed.left() < screen.left())
        placed.moveLeft(screen.left());
    if (placed.top() < screen.top())
        placed.moveTop(screen.top());
    return placed;
}

// Takes 85 percent of each side: 1632 by 884 on a 1920 by 1040 screen. On a screen 800 wide, 680
// is raised to 780, and on one 700 wide the minimum gives way to the screen's 700. The height has
// no minimum.
QRect CMainFrame::FirstStartRect(const QRect& screen)
{
    if (screen.isEmpty())
        return QRect(0, 0, kMinimumWidth, kFirstStartHeight);
    const auto share = [](int length) { return static_cast<int>(length * kFirstStartScreenShare); };
    const QSize size(std::min(std::max(share(screen.width()), kMinimumWidth), screen.width()),
                     share(screen.height()));
    QRect placed(QPoint(), size);
    placed.moveCenter(screen.center());
    return placed;
}

// Reads "100 200 659 979 3" as top 100, left 200, bottom 659, right 979, maximised. The edges are
// inclusive, so that is 780 by 560. Fields after the fifth are ignored.
bool CMainFrame::ParseWindowPosition(const QString& text, QRect& rect, int& show_command)
{
    const QStringList fields = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 4)
        return false;
    int values[5] = {0, 0, 0, 0, kShow};
    for (qsizetype index = 0; index < std::min<qsizetype>(fields.size(), 5); ++index) {
        bool converted = false;
        values[index] = fields[index].toInt(&converted);
        if (!converted) {
            // A show command that is no number counts as missing.
            if (index < 4)
                return false;
            values[index] = kShow;
            break;
        }
    }
    // QPoint takes x before y, while the text stores top before left, hence the swapped indexes.
    const QRect stored(QPoint(values[1], values[0]), QPoint(values[3], values[2]));
    // A right edge left of the left one, or a bottom above the top, is refused before the caller's
    // values are touched.
    if (!stored.isValid())
        return false;
    rect = stored;
    show_command = values[4];
    return true;
}

// Only the first call reads the stored settings. Later calls just show the window, so they do not
// undo what the user has moved or resized since.
void CMainFrame::ShowWindowWithPlacement(int show_command)
{
    if (!first_show_) {
        ShowWithCommand(show_command);
        return;
    }
    first_show_ = false;
    const Profile settings;
    QRect stored;
    int stored_command = show_command;
    if (ParseWindowPosition(
            settings.GetProfileString(kSettingsSection, QStringLiteral("Main Window Position")), stored,
            stored_command)) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
        // Set before the window is shown, so a maximised window has this rectangle to return to.
        // Without a screen the area is empty and PlacedRect leaves the stored rectangle alone.
        setGeometry(PlacedRect(stored, area, stored_command));
        show_command = stored_command;
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        setGeometry(FirstStartRect(screen->availableGeometry()));
    }
    // Needs the toolbar that MyLoadFrame builds, as restoreState can only arrange bars that
    // already exist.
    if (const std::optional<QByteArray> bars =
            settings.GetProfileBinary(kBarsSection, QStringLiteral("State")))
        restoreState(*bars);
    ShowWithCommand(show_command);
}

// Values other than the three named ones, kShow among them, end in a plain show().
void CMainFrame::ShowWithCommand(int show_command)
{
    if (show_command == kShowMaximized)
        showMaximized();
    else if (show_command == kShowMinimized)
        showMinimized();
    else if (show_command == kShowNormal)
        showNormal();
    else
        show();
}

void CMainFrame::SetTitleNames(const QString& user_name, const QString& office_name)
{
    if (user_name.isEmpty())
        setWindowTitle(QStringLiteral("Vellumcrest"));
    else
        setWindowTitle(QStringLiteral("Vellumcrest - %1 - %2").arg(user_name, office_name));
}

// Swaps the centre and keeps the replaced view for later use. Null and the view already shown are
// ignored.
void CMainFrame::ShowCentral(QWidget* widget)
{
    if (widget == nullptr || centralWidget() == widget)
        return;
    // setCentralWidget would delete the widget it replaces. Taking it out first and giving it back
    // to the window as a hidden child keeps the splash and the session view alive for the next
    // swap.
    QWidget* old = takeCentralWidget();
    if (old != nullptr) {
        old->hide();
        old->setParent(this);
    }
    setCentralWidget(widget);
    widget->show();
}

// Only registers the view and hides it unless it is already in the centre. ShowCentral brings it
// up when the session, the connection or the end of a lockout calls for it.
void CMainFrame::SetSessionView(QWidget* view)
{
    session_view_ = view;
    if (view != nullptr && centralWidget() != view)
        view->hide();
}

// The flag and the menu tick change even when there is no host view yet. ShowSessionView reads the
// flag while connecting.
void CMainFrame::ShowStatusWindow(bool show)
{
    status_window_visible_ = show;
    SetMenuItemChecked(shell::kStatusWindowCommand, show);
    if (auto* host = qobject_cast<shell::CHostView*>(session_view_.data()))
        host->ShowStatusWindow(show);
}

bool CMainFrame::IsStatusWindowVisible() const
{
    // Kept apart from the action, which ticks itself before its command runs.
    return status_window_visible_;
}

// The hooks hold a plain pointer to this window and must not be called after it is gone.
MainFrameHooks CMainFrame::WindowHooks(std::function<void(const QString&, const QStringList&)> log_line)
{
    MainFrameHooks hooks;
    // Asking for the session while no view is registered leaves the centre as it is.
    hooks.show_session_view = [this](bool session) {
        if (session && session_view_ != nullptr)
            ShowCentral(session_view_);
        else if (!session)
            ShowCentral(splash_);
    };
    hooks.set_title = [this](const QString& user_name, const QString& office_name) {
        SetTitleNames(user_name, office_name);
    };
    hooks.show_connection = [this](shell::ConnectionDisplay state, const QString& user_status) {
        status_bar_->SetConnectionState(state, user_status);
    };
    hooks.show_status_pane = [this](const QString& text) {
        status_bar_->SetPaneText(0, text);
        status_bar_->SetPaneTip(0, text);
    };
    hooks.log_line = std::move(log_line);
    hooks.show_status_window = [this](bool show) { ShowStatusWindow(show); };
    hooks.is_status_window_visible = [this] { return IsStatusWindowVisible(); };
    // Ticks the item whose status equals the given text and unticks the others. A text that
    // matches none leaves them all unticked.
    hooks.update_status_menu = [this](const QString& status) {
        for (const auto& item : shell::CMainFrameSession::kStatusItems)
            SetMenuItemChecked(item.command_id, status == QLatin1String(item.status));
    };
    return hooks;
}

// --- FrameWindowPort ---

void CMainFrame::ShowOnlineStatusBar(const QString& user_status)
{
    status_bar_->SetConnectionState(shell::ConnectionDisplay::Online, user_status);
}

void CMainFrame::StartTransactionAnimation()
{
    // The bars go back to zero before the transaction display appears, so it does not open with an
    // earlier run's progress.
    for (int bar = 0; bar < 3; ++bar)
        status_bar_->ProgressBar(bar).setValue(0);
    status_bar_->SetConnectionState(shell::ConnectionDisplay::Transaction, {});
}

void CMainFrame::ShowSessionView()
{
    // While connecting, the panes show only to someone watching the log pane.
    if (session_view_ != nullptr && IsStatusWindowVisible())
        ShowCentral(session_view_);
}

// An id without an action is ignored. Setting the tick does not emit triggered, so the command
// itself does not run.
void CMainFrame::SetMenuItemChecked(int command_id, bool checked)
{
    if (QAction* action = CommandAction(command_id)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

bool CMainFrame::IsMinimized() const
{
    return isMinimized();
}

QRect CMainFrame::WindowRect() const
{
    // A maximised or minimised window reports the rectangle it will return to, not the one it
    // fills at the moment.
    return isMaximized() || isMinimized() ? normalGeometry() : geometry();
}

int CMainFrame::ShowCommand() const
{
    // Tested first because a window minimised from the maximised state carries both states. kShow
    // is never returned.
    if (isMinimized())
        return kShowMinimized;
    return isMaximized() ? kShowMaximized : kShowNormal;
}

// The counterpart of restoreState in ShowWindowWithPlacement.
QByteArray CMainFrame::SaveBarState() const
{
    return saveState();
}

void CMainFrame::ClearClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

void CMainFrame::PostClose()
{
    // Queued, so the caller returns before the window closes. The request still passes through
    // closeEvent and can be turned down there.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Exit, PostClose and the title bar's button all arrive here. Without a handler the window simply
// closes.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (may_close_ && !may_close_()) {
        event->ignore();
        return;
    }
    VellumcrestFrameWnd::closeEvent(event);
}

// Locking covers the session with the splash. Unlocking without a session view leaves the splash
// up.
void CMainFrame::ShowLockoutView(bool locked)
{
    if (locked)
        ShowCentral(splash_);
    else if (session_view_ != nullptr)
        ShowCentral(session_view_);
}

bool CMainFrame::BringToForeground()
{
    raise();
    activateWindow();
    return true;
}

void CMainFrame::RestoreWindow()
{
    showNormal();
}

void CMainFrame::MinimizeWindow()
{
    showMinimized();
}

// --- CommandWindowPort ---

std::int64_t CMainFrame::GetSelectedRowUserData(shell::AreaType list) const
{
    // The lists arrive with the session's panes; none is selected before.
    return selected_row_ ? selected_row_(list) : 0;
}

void CMainFrame::SelectAllListItems(shell::AreaType list)
{
    if (select_all_)
        select_all_(list);
}

bool CMainFrame::IsShiftHeld() const
{
    // Asks for the keyboard's state at this moment. keyboardModifiers() would give the state as of
    // the last event handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// For a document type this returns the plain name, which is also the key NewTypeExtension and
// NewTypeTemplate expect. Other commands give their caption with its mnemonic mark, and an unknown
// id gives an empty text.
QString CMainFrame::GetMenuText(int command_id) const
{
    // A document type's caption carries a mnemonic; its name is what the
    // new document is called after.
    const auto type = new_type_names_.constFind(command_id);
    if (type != new_type_names_.constEnd())
        return type.value();
    const QAction* action = CommandAction(command_id);
    return action != nullptr ? action->text() : QString();
}

QString CMainFrame::NewTypeExtension(const QString& type_text) const
{
    // A name that is not a listed type gives an empty text.
    return new_type_extension_.value(type_text);
}

QString CMainFrame::NewTypeTemplate(const QString& type_text) const
{
    return new_type_template_.value(type_text);
}

QString CMainFrame::GetLogFilePath() const
{
    return app::GetLogFilePath();
}

} // namespace vc::app
