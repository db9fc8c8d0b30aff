// Many rows at once in the documents and messages panes, and the chat header
// of a crowded chat, each at N and 4 N:
//   documents, remove    k = 2/5 of n rows through DeleteRows (what
//                        DisplayDocument hands the pane), scattered over the
//                        list; with nothing selected and with every row
//                        selected
//   messages, remove     the same over the messages pane's rows (what
//                        UpdateMessages hands it)
//   documents, select    SelectRows of every other row (Back and Forward
//                        through the filter history), then the selection
//                        read back (GetSelectedObjectIDs)
//   chat, orphans        SetOrphans naming every one of n participants
//   chat, 1,000 events   status changes, typing notices and lines spread
//                        over the n participants
// Goal: removals, selections and orphans grow as k + n, a ratio of about 4;
// the chat events cost the same per event whatever n is, a ratio of about
// 1. The reference line removes the rows one DeleteRow after another, as the
// panes did, at N / 4 and N: that grows as k times n (a ratio of 16).
// Figures in milliseconds, the best of three; a first argument gives
// another N (documents and messages; the chat takes N / 10 participants).
#include "support/stopwatch.h"
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_view.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr int kRuns = 3;
constexpr int kChatEvents = 1000;

// The best of kRuns: prepare() builds what measure() works on, untimed.
double BestMs(const std::function<void()>& prepare, const std::function<void()>& measure)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        Stopwatch watch;
        measure();
        best = std::min(best, watch.milliseconds());
    }
    return best;
}

// 2 of every 5 ids, spread over the list.
std::vector<std::int64_t> Going(int rows)
{
    std::vector<std::int64_t> ids;
    for (int id = 1; id <= rows; ++id)
        if (id % 5 == 1 || id % 5 == 4)
            ids.push_back(id);
    return ids;
}

struct DocumentsPane
{
    explicit DocumentsPane(int rows)
    {
        pane.InitializeView();
        pane.Initialize(&host);
        pane.resize(1000, 700);
        pane.show();
        for (int id = 1; id <= rows; ++id) {
            DocumentRowData row;
            row.object_id = id;
            row.name = QStringLiteral("Document %1.txt").arg(id, 7, 10, QLatin1Char('0'));
            row.folders = {QStringLiteral("Projects")};
            row.modifier = QStringLiteral("bob");
            row.access_level = QStringLiteral("Manager");
            row.total_size = id;
            row.last_modified = 1700000000 + id;
            pane.FillRow(row);
        }
        pane.Redisplay();
        QCoreApplication::processEvents();
    }
    vc::documents::NullDocumentsPaneHost host;
    vc::documents::CDocView pane;
};

struct MessagesPane
{
    explicit MessagesPane(int rows)
    {
        pane.InitializeView();
        pane.Initialize(&host);
        pane.resize(1000, 700);
        pane.show();
        std::vector<std::int64_t> ids;
        for (int id = 1; id <= rows; ++id)
            ids.push_back(id);
        pane.InitList(ids);
        for (const std::int64_t id : ids)
            pane.SetRowOnDemand(id, 1700000000 + id);
        pane.Redisplay();
        QCoreApplication::processEvents();
    }
    vc::messages::NullMessagesPaneHost host;
    vc::messages::CMsgView pane;
};

double RemoveDocuments(int rows, bool select_all, bool one_by_one)
{
    std::unique_ptr<DocumentsPane> side;
    const std::vector<std::int64_t> going = Going(rows);
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<DocumentsPane>(rows);
            if (select_all)
                side->pane.ListView().SelectAllRows();
        },
        [&] {
            if (one_by_one) {
                for (const std::int64_t id : going)
                    side->pane.DeleteRow(id);
            } else {
                side->pane.DeleteRows(going);
            }
            side->pane.Redisplay();
            QCoreApplication::processEvents();
        });
}

double RemoveMessages(int rows, bool one_by_one)
{
    std::unique_ptr<MessagesPane> side;
    const std::vector<std::int64_t> going = Going(rows);
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<MessagesPane>(rows);
        },
        [&] {
            if (one_by_one) {
                for (const std::int64_t id : going)
                    side->pane.DeleteRow(id);
            } else {
                side->pane.DeleteRows(going);
            }
            side->pane.Redisplay();
            QCoreApplication::processEvents();
        });
}

double SelectDocuments(int rows)
{
    std::unique_ptr<DocumentsPane> side;
    std::vector<std::int64_t> every_other;
    for (int id = 1; id <= rows; id += 2)
        every_other.push_back(id);
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<DocumentsPane>(rows);
        },
        [&] {
            side->pane.SelectRows(every_other);
            std::vector<std::int64_t> selected;
            side->pane.GetSelectedObjectIDs(selected);
            if (selected.size() != every_other.size())
                std::fprintf(stderr, "the selection came back with %zu rows\n", selected.size());
            QCoreApplication::processEvents();
        });
}

struct NoWindow : ChatPaneWindow
{
    bool Send(const QString& /*text*/) override { return true; }
    void Typing() override {}
    void RecordRowHeights() override {}
};

struct ChatHeader
{
    explicit ChatHeader(int participants)
    {
        ChatStateInfo record;
        record.TrustLevel = 3;
        record.Creator = "user0";
        std::vector<ChatParticipantDetails> details;
        for (int i = 0; i < participants; ++i) {
            record.Participants.push_back("user" + std::to_string(i));
            details.push_back({"User Number " + std::to_string(i), i % 3 == 0 ? "Online" : "Away"});
        }
        header.resize(400, 300);
        header.show();
        header.Initialize(record, details, &window);
        QCoreApplication::processEvents();
    }
    NoWindow window;
    CHeaderPane header;
};

double OrphansOfAll(int participants)
{
    std::unique_ptr<ChatHeader> side;
    ChatOrphans orphans;
    for (int i = 0; i < participants; ++i)
        orphans.push_back(ChatOrphan::Left("user" + std::to_string(i), 10));
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<ChatHeader>(participants);
        },
        [&] {
            side->header.SetOrphans(orphans);
            QCoreApplication::processEvents();
        });
}

double EventsOverAll(int participants)
{
    std::unique_ptr<ChatHeader> side;
    const char* const statuses[] = {"Busy", "Online", "Out To Lunch until a quarter past two", "Away"};
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<ChatHeader>(participants);
        },
        [&] {
            for (int event = 0; event < kChatEvents; ++event) {
                const std::string name = "user" + std::to_string((event * 7919) % participants);
                switch (event % 3) {
                case 0:
                    side->header.UpdateUserStatus(name, statuses[event % 4]);
                    break;
                case 1:
                    side->header.NewChatMessage(VellumcrestChat(name, "", VellumcrestChat::kTypingNotice));
                    break;
                default:
                    side->header.NewChatMessage(VellumcrestChat(name, "a line", VellumcrestChat::kMessage));
                    break;
                }
            }
            QCoreApplication::processEvents();
        });
}

void Row(const char* what, const std::function<double(int)>& measure, int n)
{
    const double small = measure(n);
    const double large = measure(4 * n);
    std::printf("  %-40s %10.1f %10.1f  ratio %5.2f\n", what, small, large, large / small);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;
    const int people = std::max(2, n / 10);

    std::printf("rows at once (best of %d, ms)                             N=%-8d 4 N\n", kRuns, n);
    Row(
        "documents, remove 2/5", [](int rows) { return RemoveDocuments(rows, false, false); }, n);
    Row(
        "documents, remove 2/5 of all selected", [](int rows) { return RemoveDocuments(rows, true, false); },
        n);
    Row(
        "messages, remove 2/5", [](int rows) { return RemoveMessages(rows, false); }, n);
    Row("documents, select half and read it", &SelectDocuments, n);
    std::printf("chat header (best of %d, ms)                             N=%-8d 4 N\n", kRuns, people);
    Row("chat, orphans of every participant", &OrphansOfAll, people);
    Row("chat, 1,000 events", &EventsOverAll, people);
    std::printf("reference: one DeleteRow per row              N/4=%-8d N\n", n / 4);
    Row(
        "documents, remove 2/5 one by one", [](int rows) { return RemoveDocuments(rows, false, true); },
        n / 4);
    Row(
        "messages, remove 2/5 one by one", [](int rows) { return RemoveMessages(rows, true); }, n / 4);
    std::printf("  goal: the ratios about 4, the chat events about 1 (one by one: about 16)\n");
    return 0;
}
