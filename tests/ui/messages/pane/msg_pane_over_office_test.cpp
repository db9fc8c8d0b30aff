// The messages pane against the real messages controller over the stand-in
// office: a message bob sends is listed in alice's inbox, bold while
// unread, and selecting it shows its header and text below the list; a
// message whose creation asks for it is selected and shown.
#include "msg_pane_fixture.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/messages/messages_over_office.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/pane/msg_header_view.h"
#include "ui/shell/actions/action.h"

#include <QLineEdit>

namespace vc::test {
namespace {

// The pane's gestures go to the controller, as the program's host sends them.
class ControllerPaneHost final : public vc::messages::NullMessagesPaneHost
{
public:
    // Keeps a reference and owns nothing, so the controller must outlive this host.
    explicit ControllerPaneHost(CMsgInterface& controller) : controller_(controller) {}
    CMsgInterface* Controller() override { return &controller_; }
    void FillRowOnDemand(std::int64_t id) override { controller_.FillRowOnDemand(id); }
    void UpdatePreview() override { controller_.UpdatePreview(); }

private:
    CMsgInterface& controller_;
};

// Gives each user a window with a real pane, a controller and a host between them. The controller
// writes rows and messages into the pane, and the pane's requests go back to the controller
// through the host.
class MsgPaneOverOffice : public MessagesOverOffice
{
protected:
    // The pane comes first, so that it outlives the controller that writes it.
    struct Pane
    {
        vc::messages::CMsgView pane;
    };
    // Bases are built in the order listed and destroyed in reverse, so the pane must stay before
    // Person, which brings the controller.
    struct PaneWindow : Pane, Person
    {
        // The function passed to Person returns the address of a pane that already exists, so it
        // may be called even while Person is being built.
        PaneWindow(MsgPaneOverOffice& test, const std::string& user)
            : Person(test, user, [this]() -> MessagePaneView* { return &pane; })
        {
            pane.InitializeView();
            pane.Initialize(&host);
            pane.resize(800, 500);
            pane.show();
        }

        // Built after the bases, so the controller it refers to exists, and before the constructor
        // body, which hands its address to the pane.
        ControllerPaneHost host{controller};
    };
};

TEST_F(MsgPaneOverOffice, TheInboxListsTheMessageAndSelectingItShowsItsHeaderAndText)
{
    PaneWindow bob(*this, "bob");
    PaneWindow alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());
    const std::int64_t id = bob.SendMessage("alice", "Figures");
    ASSERT_NE(id, 0);
    // The message reaches alice through the office, so the test waits until her inbox has it
    // before showing that filter.
    ASSERT_TRUE(alice.WaitInFilter(id, CMsgInterface::kInbox));

    alice.controller.SetActive(true);
    alice.controller.SetFilter(CMsgInterface::kInbox, true);
    ASSERT_EQ(alice.pane.RowCount(), 1);
    CVellumListCtrl& list = alice.pane.ListView().GetListCtrl();
    EXPECT_EQ(list.GetItemText(0, vc::messages::CMsgListView::kColSubject), "Figures");
    EXPECT_EQ(list.GetItemText(0, vc::messages::CMsgListView::kColSender), "bob");
    EXPECT_TRUE(list.GetRowBold(0)) << "unread";
    EXPECT_EQ(list.GetItemImage(0, vc::messages::CMsgListView::kColSubject), 28);

    alice.pane.ListView().SelectRows({id});
    // Selecting only posts a message. Delivering it makes the pane ask its host for the preview,
    // and the controller then fills the header and the text.
    QApplication::sendPostedEvents(&alice.pane.ListView());
    EXPECT_EQ(alice.pane.ShownMessage(), id);
    const auto* sender = qobject_cast<QLineEdit*>(
        FindControl(&alice.pane.HeaderView(), vc::messages::CMsgHeaderView::kIdSender));
    EXPECT_EQ(sender->text().toStdString(), "bob");
    EXPECT_EQ(alice.pane.BodyView().Text().toStdString(), "The totals are final.");

    // Nothing selected: the header and the text are emptied.
    list.selectionModel()->clearSelection();
    QApplication::sendPostedEvents(&alice.pane.ListView());
    EXPECT_EQ(alice.pane.ShownMessage(), 0);
    EXPECT_TRUE(alice.pane.BodyView().Text().isEmpty());
}

// The success handler is called directly with a message that is already listed, so the only
// difference between the two rounds is the flag that asks for selection.
TEST_F(MsgPaneOverOffice, ACreatedMessageIsSelectedAndShownOnlyWhenTheCreationAsksForIt)
{
    PaneWindow bob(*this, "bob");
    PaneWindow alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());
    const std::int64_t other = bob.SendMessage("alice", "Earlier figures");
    const std::int64_t id = bob.SendMessage("alice", "Figures");
    ASSERT_NE(other, 0);
    ASSERT_NE(id, 0);
    // Waits for both messages, as they were sent separately and one may be there before the other.
    ASSERT_TRUE(alice.window.HandleUntil([&alice, other, id](std::int32_t) {
        return alice.tree.IsObjIDInFilter(other, CMsgInterface::kInbox) &&
               alice.tree.IsObjIDInFilter(id, CMsgInterface::kInbox);
    }));
    alice.controller.SetActive(true);
    alice.controller.SetFilter(CMsgInterface::kInbox, true);
    ASSERT_EQ(alice.pane.RowCount(), 2);

    for (const bool select : {false, true}) {
        SCOPED_TRACE(select);
        // Each round starts from the other message selected and shown, so the second does not
        // depend on how the first ended.
        alice.pane.ListView().SelectRows({other});
        QApplication::sendPostedEvents(&alice.pane.ListView());
        ASSERT_EQ(alice.pane.ShownMessage(), other);

        Action created;
        created.object_ids = {id};
        // With false the selection and the preview must stay on the other message; with true both
        // must move to the created one.
        created.message_flag = select;
        alice.controller.OnCreateMessageSucceeded(created);
        // The preview follows the selection only after this delivery, so ShownMessage would still
        // be the old one without it.
        QApplication::sendPostedEvents(&alice.pane.ListView());
        std::vector<std::int64_t> selected;
        alice.pane.GetSelectedObjectIDs(selected);
        EXPECT_EQ(selected, std::vector<std::int64_t>{select ? id : other});
        EXPECT_EQ(alice.pane.ShownMessage(), select ? id : other);
    }
}

} // namespace
} // namespace vc::test
