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
//   users, given back    the users filter's state of every other user given
//                        back (SetFilterStateData), then read by name
//   through the documents controller, on the shell's fakes with the filter
//   tree: k = 2/5 of n listed documents leave by a colleague's deletion (its
//   notice), the answers to one's own mark for deletion and delete request,
//   and, gone before their notice came, Delete of every row, the merge of a
//   queued mark of all, the session end and the restore of copies
//   chat, orphans        SetOrphans naming every one of n participants
//   chat, 1,000 events   status changes, typing notices and lines spread
//                        over the n participants
// Goal: removals, selections and orphans grow as k + n, a ratio of about 4;
// the chat events cost the same per event whatever n is, a ratio of about
// 1. The reference line removes the rows one DeleteRow after another, as the
// panes did, at N / 4 and N: that grows as k times n (a ratio of 16).
// Figures in milliseconds, the best of three; a first argument gives
// another N (documents and messages; the chat takes N / 10 participants).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/users/directory/user_dir_filter_state_data.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_pane_host.h"
#include "ui/users/directory/user_dir_view.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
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

// The documents controller behind the central interface on the shell's
// fakes, with its filter tree and its pane: documents 1 to n in one
// folder, every one listed in All.
struct DocumentsSession
{
    explicit DocumentsSession(int documents) : count(documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        harness.frame.options.SetItem(&COptions::StoredItems::confirm_document_deletion, false);
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            if (id < 1 || id > count || gone.count(id) != 0)
                return false;
            Describe(id, flags, info);
            return true;
        };
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= count; ++id)
            ids.push_back(id);
        harness.engine.script.object_ids[1] = ids;
        harness.engine.script.user_answers["user_has_null_key"] = true;
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        pane.resize(1000, 700);
        pane.show();
        vc::bench::require(harness.StartOnline() && rig.central.Start({}), "online session");
        area.Attach(&doc);
        doc.SetActive(true);
        vc::bench::require(doc.Start({}), "the controller's start");
        doc.SetFilter(DocFilters::kAll, true, DocFilters::kRecent);
        vc::bench::require(pane.RowCount() == documents, "every document listed");
        QCoreApplication::processEvents();
    }
    ~DocumentsSession()
    {
        area.Attach(nullptr);
        harness.engine.script.object_info = nullptr;
    }
    DocumentsSession(const DocumentsSession&) = delete;
    DocumentsSession& operator=(const DocumentsSession&) = delete;

    void Describe(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info) const
    {
        info.object_type = 1;
        info.timestamp = 1;
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            auto header = std::make_unique<VellumcrestDocument>();
            header->SetDocumentName("Report " + std::to_string(id) + ".odt");
            header->SetPathFolders({"Projects"});
            info.header_object = std::move(header);
        }
        if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
            auto data = std::make_unique<VellumcrestDocumentPrivateData>();
            data->Hidden = hidden.count(id) != 0;
            data->LastReadVersion = 1;
            data->ShareListSeen = 5;
            info.private_data_object = std::move(data);
        }
        info.last_complete_version_id = 1;
        info.last_complete_version_creator_name = "bob";
        info.share_list_timestamp = 5;
        info.share_list_modifier_name = "bob";
        info.current_user_permissions = 4095;
        info.versions_size = 1000;
        info.modifier_name = "bob";
        info.modify_time = 1234;
    }

    // The office's answer to the request in flight, as the engine hands it on.
    void Succeed(std::unique_ptr<Action> record)
    {
        constexpr std::uint32_t kRequest = 77;
        record->request_id = kRequest;
        rig.central.Pump().Queue().SetCurrentAction(std::move(record));
        rig.central.OnServerRequestResponse(vc::shell::kSucceededIndex, kRequest,
                                            vc::shell::CentralInterface::kNoData,
                                            vc::shell::CurrentSessionStamp());
    }
    void Notify(std::int32_t index, const std::vector<std::int64_t>& ids)
    {
        auto data = std::make_unique<vellumcrest_client_notification_data>();
        data->user_name = "bob";
        data->object_ids = ids;
        data->modify_flags.assign(ids.size(), 0);
        const auto data_id = static_cast<std::uint32_t>(harness.engine.ParkNotificationData(std::move(data)));
        rig.central.OnServerNotification(index, 0, data_id, vc::shell::CurrentSessionStamp());
    }

    std::int64_t count;
    std::set<std::int64_t> gone;
    std::set<std::int64_t> hidden;
    vc::test::ShellHarness harness;
    DocInterfaceArea area;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness, area,
                                                            harness.window.target()};
    vc::bench::BenchTreeHost tree_host;
    vc::bench::NoClientWindows probe;
    QWidget owner;
    vc::shell::CHostTreeView tree{tree_host, probe, &owner};
    vc::documents::NullDocumentsPaneHost pane_host;
    vc::documents::CDocView pane;
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{[this] {
        DocInterfacePorts ports = vc::bench::DocPortsOver(harness.engine, rig.central, harness, rig.folders,
                                                          dialogs, checker, &tree);
        ports.view = [this]() -> DocumentPaneView* { return &pane; };
        return ports;
    }()};
};

// How 2 of every 5 documents leave the listed All.
enum class Leaving {
    // The modification notice of a colleague's deletion, which names
    // documents the engine let go.
    kDeletedByColleague,
    // The answer to the user's mark for deletion (the private data request).
    kMarkedForDeletion,
    // The answer to the user's own delete request.
    kDeletedByUser,
    // Delete of every row (a mark for deletion of the whole selection) after
    // a colleague deleted 2 in 5 whose notice has not come yet: the command
    // reads the marks, and the queued request is merged before it is sent.
    kDeleteOfTheSelection,
    // The merge of a queued mark for deletion of every document, 2 in 5 of
    // them deleted by a colleague since it was queued.
    kMergeOfAMark,
    // The session end's check of the checked-out copies, 2 in 5 of their
    // documents gone.
    kSessionEnd,
    // The restore of read-only copies, 2 in 5 of their documents gone.
    kRestore,
};

double DocumentsLeave(int rows, Leaving how)
{
    std::unique_ptr<DocumentsSession> side;
    const std::vector<std::int64_t> going = Going(rows);
    // The copies the session end and the restore find (the restore wants
    // their files on disk).
    QTemporaryDir copies;
    std::vector<std::string> paths;
    for (const std::int64_t id : going) {
        paths.push_back((copies.path() + QStringLiteral("/copy%1.txt").arg(id)).toStdString());
        if (how == Leaving::kRestore) {
            QFile file(QString::fromStdString(paths.back()));
            vc::bench::require(file.open(QIODevice::WriteOnly), "a copy on disk");
        }
    }
    std::vector<std::int64_t> all;
    for (std::int64_t id = 1; id <= rows; ++id)
        all.push_back(id);
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<DocumentsSession>(rows);
            if (how == Leaving::kSessionEnd || how == Leaving::kRestore) {
                for (std::size_t i = 0; i < going.size(); ++i)
                    side->doc.GetStateObject().AddWork(going[i], 1, how == Leaving::kSessionEnd, paths[i],
                                                       {});
            }
            if (how == Leaving::kDeleteOfTheSelection)
                side->pane.ListView().SelectAllRows();
            // Gone from the engine; the rows are still listed.
            if (how != Leaving::kMarkedForDeletion)
                side->gone.insert(going.begin(), going.end());
            QCoreApplication::processEvents();
        },
        [&] {
            auto record = std::make_unique<Action>();
            record->object_kind = 1;
            record->object_ids = going;
            switch (how) {
            case Leaving::kDeletedByColleague:
                side->Notify(vc::shell::kObjectsModifiedIndex, going);
                break;
            case Leaving::kMarkedForDeletion:
                side->hidden.insert(going.begin(), going.end());
                record->type = 8;
                side->Succeed(std::move(record));
                break;
            case Leaving::kDeletedByUser:
                record->type = 14;
                side->Succeed(std::move(record));
                break;
            case Leaving::kDeleteOfTheSelection:
                vc::bench::require(side->doc.DeleteCommand(false), "the documents marked");
                break;
            case Leaving::kMergeOfAMark: {
                std::vector<std::unique_ptr<PrivateDataChange>> changes;
                for (std::size_t i = 0; i < all.size(); ++i) {
                    auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
                    change->ChangeMask = VellumcrestDocumentPrivateDataChanges::kHidden;
                    change->Hidden = true;
                    changes.push_back(std::move(change));
                }
                Action mark;
                mark.SetPrivateData(1, 1, all, std::move(changes));
                vc::bench::require(side->doc.ApplyPrivateDataChanges(mark), "the rest merged");
                break;
            }
            case Leaving::kSessionEnd:
                side->doc.SessionStateInit(false);
                break;
            case Leaving::kRestore:
                side->doc.ReloadDocuments();
                break;
            }
            QCoreApplication::processEvents();
            if (side->pane.RowCount() != rows - static_cast<int>(going.size()))
                std::fprintf(stderr, "%d rows left of %d\n", side->pane.RowCount(), rows);
        });
}

// The user list given back every other user of n (Back and Forward
// through the users filter), then its selection read by name.
struct UsersPane
{
    explicit UsersPane(const QStringList& names)
    {
        pane.InitializeView();
        pane.Initialize(&host);
        pane.resize(1000, 700);
        pane.show();
        vc::users::CUserDirListView& list = pane.ListView();
        list.InitUserRows(names);
        for (const QString& name : names) {
            vc::users::UserRowData row;
            row.user_name = name;
            row.full_name = QStringLiteral("Someone ") + name;
            list.SetUserRow(row);
        }
        pane.Redisplay();
        QCoreApplication::processEvents();
    }
    vc::users::NullUserDirPaneHost host;
    vc::users::CUserDirView pane;
};

double SelectUsers(int users)
{
    std::unique_ptr<UsersPane> side;
    QStringList names;
    vc::users::UserDirFilterStateData state;
    state.filter_id = vc::users::kUsersFilter;
    for (int i = 0; i < users; ++i) {
        names.append(QStringLiteral("user%1").arg(i, 7, 10, QLatin1Char('0')));
        if (i % 2 == 0)
            state.selected_user_names.append(names.back());
    }
    return BestMs(
        [&] {
            side.reset();
            side = std::make_unique<UsersPane>(names);
        },
        [&] {
            side->pane.ListView().SetFilterStateData(state);
            const QStringList selected = side->pane.ListView().GetSelectedUserNames();
            if (selected.size() != state.selected_user_names.size())
                std::fprintf(stderr, "the users came back with %lld names\n",
                             static_cast<long long>(selected.size()));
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
    Row("users, given back half and read by name", &SelectUsers, n);
    std::printf("2/5 leave through the documents controller (best of %d, ms) N=%-8d 4 N\n", kRuns, n);
    const struct
    {
        const char* what;
        Leaving how;
    } leavings[] = {
        {"deleted by a colleague (notice)", Leaving::kDeletedByColleague},
        {"marked for deletion (answer)", Leaving::kMarkedForDeletion},
        {"deleted by the user (answer)", Leaving::kDeletedByUser},
        {"gone, Delete of every row (mark)", Leaving::kDeleteOfTheSelection},
        {"gone, a mark of all merged", Leaving::kMergeOfAMark},
        {"gone, the session end", Leaving::kSessionEnd},
        {"gone, the restore of copies", Leaving::kRestore},
    };
    for (const auto& leaving : leavings)
        Row(
            leaving.what, [how = leaving.how](int rows) { return DocumentsLeave(rows, how); }, n);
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
