#pragma once
// The messages pane over a recording host: what the pane asked of the
// controller, with a row fill the test sets.
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/shell/area_panes/area_pane_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vc::test {

class RecordingMsgPaneHost : public vc::messages::MessagesPaneHost
{
public:
    CMsgInterface* Controller() override { return nullptr; }
    void FillRowOnDemand(std::int64_t id) override
    {
        filled.push_back(id);
        if (const auto found = rows.find(id); found != rows.end() && view != nullptr)
            view->FillRow(found->second);
    }
    void UpdatePreview() override { ++previews; }
    void DblClickDefault() override { calls.emplace_back("default"); }
    void FlagMessages() override { calls.emplace_back("flag"); }
    void FocusFilterTree() override { calls.emplace_back("focus tree"); }
    void SetRowMenuDefault(QMenu& menu) override { MarkDefaultCommand(menu, default_command); }
    void UpdateRowMenu(QMenu& menu) override { updated_menus.push_back(&menu); }

    // The rows FillRowOnDemand writes back into the view.
    std::map<std::int64_t, MessageRowData> rows;
    MessagePaneView* view = nullptr;
    std::uint32_t default_command = 32818;

    std::vector<std::int64_t> filled;
    std::vector<std::string> calls;
    std::vector<const QMenu*> updated_menus;
    int previews = 0;
};

// A read message from bob to alice, 2048 bytes.
inline MessageRowData SampleMessage(std::int64_t id,
                                    const QString& subject = QStringLiteral("Quarterly figures"))
{
    MessageRowData row;
    row.id = id;
    row.sender = QStringLiteral("bob");
    row.recipients = QStringLiteral("alice; carol");
    row.subject = subject;
    row.create_time = 1700000000 + id;
    row.size = 2048;
    return row;
}

// The pane built and initialised as the list host does it, at a fixed size.
struct MsgPaneFixture : AreaPaneFixture<vc::messages::CMsgView, RecordingMsgPaneHost>
{
    MsgPaneFixture() : AreaPaneFixture(600) { host.view = &pane; }

    void Fill(const std::vector<MessageRowData>& rows)
    {
        for (const MessageRowData& row : rows)
            pane.FillRow(row);
        pane.Redisplay();
    }
    // Handles the posted selection messages.
    void Settle() { QApplication::sendPostedEvents(&List()); }
};

} // namespace vc::test
