// The default items of the documents, messages and users menus: what a
// double click would run, by the user's options, the documents area's
// choice, the session and the selected user.
#include "support/shell/shell_harness.h"
#include "ui/shell/frame/menu_defaults.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;
using vc::shell::MenuDefaults;

// Checks which item the documents, messages and users menus end up with as their default. A case
// builds its own fixture, sets the state the choice depends on in the harness, makes a menu whose
// default is a marker item, calls one setter of MenuDefaults and reads the default back as a
// number. A result of -1 means the setter did not touch the menu, and a positive number is the
// chosen command. The harness has to outlive the defaults object, which is built from its frame,
// engine, documents and users.
class MenuDefaultsFixture
{
public:
    explicit MenuDefaultsFixture(bool online = true)
    {
        // An ASSERT returns from the function, which a constructor does not allow, so a failed
        // start is recorded and construction goes on.
        EXPECT_TRUE(online ? harness.StartOnline() : harness.StartOffline());
        // The name decides the scripted answer: "nobody" gives a null user, "dave" a user who is
        // offline, and other names a user who is online.
        harness.engine.script.local_user = [](const std::string& name) {
            if (name == "nobody")
                return std::unique_ptr<vellumcrest_user>();
            auto user = std::make_unique<vellumcrest_user>();
            user->set_username(name);
            user->online = name != "dave";
            return user;
        };
    }

    // A menu of the commands with a marker default, so that "left alone" shows.
    static std::unique_ptr<QMenu> Menu(std::initializer_list<int> command_ids)
    {
        auto menu = std::make_unique<QMenu>();
        for (const int id : command_ids)
            menu->addAction(QString::number(id))->setData(id);
        QAction* marker = menu->addAction(QStringLiteral("marker"));
        marker->setData(-1);
        menu->setDefaultAction(marker);
        return menu;
    }
    static int DefaultOf(const QMenu& menu)
    {
        // 0 means the menu has no default, so a setter that cleared the marker is told apart from
        // one that left it (-1).
        return menu.defaultAction() != nullptr ? menu.defaultAction()->data().toInt() : 0;
    }

    // Declared before defaults, because members are built in this order and defaults takes the
    // harness's parts.
    ShellHarness harness;
    MenuDefaults defaults{{harness.frame, harness.engine, harness.documents, harness.users}};
};

TEST(MenuDefaults, TheDocumentMenuFollowsTheDocumentsAreasDoubleClick)
{
    struct Case
    {
        int double_click_code;
        bool options_loaded;
        int expected;
    };
    // Code 23 selects edit and 30 selects view. The last case repeats 23 without loaded options
    // and expects the marker, so the code alone is not enough.
    const Case cases[] = {
        {23, true, MenuDefaults::kEditDocumentCommand},
        {30, true, MenuDefaults::kViewDocumentCommand},
        {0, true, -1}, // asked each time: left alone
        {23, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.double_click_code << (c.options_loaded ? "" : " no options"));
        MenuDefaultsFixture f;
        f.harness.documents.double_click_command = c.double_click_code;
        f.harness.frame.user_data_loaded = c.options_loaded;
        const auto menu = MenuDefaultsFixture::Menu(
            {MenuDefaults::kEditDocumentCommand, MenuDefaults::kViewDocumentCommand});
        f.defaults.SetDocumentMenuDefault(*menu);
        EXPECT_EQ(MenuDefaultsFixture::DefaultOf(*menu), c.expected);
    }
}

TEST(MenuDefaults, TheMessageMenuFollowsTheUsersDoubleClickWhileOnline)
{
    struct Case
    {
        std::uint32_t option;
        bool online;
        bool options_loaded;
        int expected;
    };
    // Value 7 lands on reply to all just as 2 does. Value 1 means reply only while online with
    // loaded options; otherwise the default becomes view, where the document menu would keep its
    // marker.
    const Case cases[] = {
        {0, true, true, MenuDefaults::kViewMessageCommand},
        {1, true, true, MenuDefaults::kReplyCommand},
        {2, true, true, MenuDefaults::kReplyAllCommand},
        {7, true, true, MenuDefaults::kReplyAllCommand},
        {1, false, true, MenuDefaults::kViewMessageCommand},
        {1, true, false, MenuDefaults::kViewMessageCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << (c.online ? " online" : " offline")
                                        << (c.options_loaded ? "" : " no options"));
        MenuDefaultsFixture f(c.online);
        // The option is set even where the options count as not loaded, so the view default there
        // follows from the flag and not from a missing value.
        f.harness.frame.options.SetItem(&COptions::StoredItems::message_double_click, c.option);
        f.harness.frame.user_data_loaded = c.options_loaded;
        const auto menu = MenuDefaultsFixture::Menu(
            {MenuDefaults::kViewMessageCommand, MenuDefaults::kReplyCommand, MenuDefaults::kReplyAllCommand});
        f.defaults.SetMessageMenuDefault(*menu);
        EXPECT_EQ(MenuDefaultsFixture::DefaultOf(*menu), c.expected);
    }
}

TEST(MenuDefaults, TheUserMenuOffersAChatWithAnotherOnlineUser)
{
    struct Case
    {
        const char* name;
        QStringList selected;
        FrameSessionState state;
        int expected;
    };
    // The first selected name decides: bob before dave gives a chat, dave before bob a message.
    // The script answers that alice is online, so her case cannot be settled by presence.
    const Case cases[] = {
        {"someone else online", {"bob", "dave"}, FrameSessionState::Online, MenuDefaults::kNewChatCommand},
        {"the first is offline",
         {"dave", "bob"},
         FrameSessionState::Online,
         MenuDefaults::kNewMessageCommand},
        {"oneself", {"alice"}, FrameSessionState::Online, MenuDefaults::kNewMessageCommand},
        {"unknown", {"nobody"}, FrameSessionState::Online, MenuDefaults::kNewMessageCommand},
        {"nobody selected", {}, FrameSessionState::Online, MenuDefaults::kNewMessageCommand},
        {"working offline: left alone", {"bob"}, FrameSessionState::Offline, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuDefaultsFixture f;
        // The harness was started online; the offline case changes only the frame's session state,
        // and that is enough to leave the marker in place.
        f.harness.frame.session_state = c.state;
        f.harness.users.selected_names = c.selected;
        const auto menu =
            MenuDefaultsFixture::Menu({MenuDefaults::kNewChatCommand, MenuDefaults::kNewMessageCommand});
        f.defaults.SetUserMenuDefault(*menu);
        EXPECT_EQ(MenuDefaultsFixture::DefaultOf(*menu), c.expected);
    }
}

} // namespace
} // namespace vc::test
