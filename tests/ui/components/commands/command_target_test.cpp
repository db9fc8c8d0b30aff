// Command ids reach the widget that raised them, or its enclosing window
// first where the routing says so.
#include "ui/components/commands/command_target.h"

#include <QAction>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks which widget a command id ends up with, and that clicks and triggers send the id they
// were connected with. Each CommandWidget that accepts an id appends its name and the id to this
// shared list, which therefore shows who took it and in what order. The list outlives a test, so
// it is cleared before commands are sent.
std::vector<std::string> handled_by;

class CommandWidget : public QWidget, public CommandTarget
{
public:
    CommandWidget(std::string name, std::set<std::uint32_t> takes, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), takes_(std::move(takes))
    {}
    bool OnCommand(std::uint32_t command_id) override
    {
        // A refused id leaves no entry, so an empty list means that nobody accepted the command.
        if (!takes_.contains(command_id))
            return false;
        handled_by.push_back(name_ + ":" + std::to_string(command_id));
        return true;
    }

private:
    std::string name_;
    std::set<std::uint32_t> takes_;
};

TEST(CommandRouting, TableOfRoutes)
{
    struct Case
    {
        const char* what;
        std::uint32_t command;
        CommandRouting routing;
        std::vector<std::string> expected;
        bool handled;
    };
    // Id 3 is in both widgets' sets, so only the routing decides: the dialog takes it and the pane
    // records nothing. Id 1 is in the pane's set alone and falls back to it.
    const Case cases[] = {
        {"widget only, widget takes it", 1, CommandRouting::WidgetOnly, {"pane:1"}, true},
        {"widget only, parent would take it", 2, CommandRouting::WidgetOnly, {}, false},
        {"parent first, parent takes it", 3, CommandRouting::ParentFirst, {"dialog:3"}, true},
        {"parent first, parent leaves it", 1, CommandRouting::ParentFirst, {"pane:1"}, true},
        {"nobody takes it", 9, CommandRouting::ParentFirst, {}, false},
    };
    CommandWidget dialog("dialog", {2, 3});
    // A plain widget between the two: routing skips what takes no commands.
    auto* frame = new QWidget(&dialog);
    // Declared after the dialog, so it is destroyed first and leaves the frame before the dialog
    // deletes its children.
    CommandWidget pane("pane", {1, 3}, frame);
    for (const Case& c : cases) {
        handled_by.clear();
        EXPECT_EQ(RouteCommand(&pane, c.command, c.routing), c.handled) << c.what;
        EXPECT_EQ(handled_by, c.expected) << c.what;
    }
}

TEST(CommandRouting, ButtonsAndActionsSendTheirIds)
{
    CommandWidget dialog("dialog", {40001, 40002});
    auto* button = new QPushButton("Go", &dialog);
    QAction action("Do", &dialog);
    ConnectCommand(button, 40001, &dialog);
    ConnectCommand(&action, 40002, &dialog);
    handled_by.clear();
    button->click();
    action.trigger();
    EXPECT_EQ(handled_by, (std::vector<std::string>{"dialog:40001", "dialog:40002"}));
}

} // namespace
