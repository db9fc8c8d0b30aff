// Many messages from one person to another: alice sends 1,000 messages to
// bob, and bob's inbox ends up showing them all. Two sides, each against an
// office serving a store on disk over loopback:
//
// The program: two application objects as main makes them (alice's window
// and bob's, offscreen, HOME and the XDG folders in a temporary folder)
// against `vellumcrest-office serve` as a child process. Set up, not timed:
// provisioning, first logins, key signing, bob's inbox shown. Timed, from
// alice's first New command to bob's messages pane showing the last message
// in his inbox: for each message alice chooses New, the compose window
// takes bob, a subject and a line of text, and Send; she goes on with the
// next as soon as New is enabled again. While she types, and after each
// Send, the event loop runs what is pending, as it does while a person
// types. The benchmark's own helpers (its look for the new compose window,
// its checks whether New is enabled yet) are left out of the time; the
// program's work while New waits for the previous message is in it. Each
// message's time (from its New to the next New) is kept, so that the last
// 100 messages can be held against the first 100.
//
// The engine facade: alice's and bob's engines alone, against the office
// server in process on a store folder. Timed, from alice's first create
// request to bob's engine holding every message: the same messages (header
// and text) created one request each, each sent once the one before was
// answered (as the program's request pump sends them), shared with bob.
//
// Goals: the program within 1.5 times the facade, and its last 100 messages
// within 1.2 times its first 100. The processor time of each side over its
// timed span is shown too: the machine's speed moves the wall times.
// Options: --messages N (default 1000), --side program or facade (one side
// alone, for a profiler; default both).
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "bench_event_loop.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/recording_engine.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_users.h"
#include "support/ui/modal_script.h"
#include "support/ui/office_program.h"
#include "support/ui/private_home.h"
#include "support/ui/program_messages.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/controller/message_creation_entry.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/central/engine_callbacks.h"

#include <QApplication>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;
using Person = vc::test::ProgramPerson;
using vc::test::kProgramWait;

QString Subject(std::size_t index)
{
    return QStringLiteral("Figures %1").arg(index + 1);
}
const QString kText = QStringLiteral("The totals of the day are final.");

// ---- the engine facade ----

constexpr std::int32_t kSessionReady = 0x0f;
constexpr std::int32_t kSucceeded = 0x11;
constexpr std::int32_t kFailed = 0x12;
constexpr std::uint32_t kMessageKind = 2;
constexpr auto kFacadeWait = std::chrono::minutes(2);

class FacadeSide
{
public:
    explicit FacadeSide(const std::filesystem::path& folder)
    {
        std::unique_ptr<vc::office::office_store> store;
        require(static_cast<bool>(vc::office::office_store::create(folder / "office", "office", store)),
                "the facade's office store");
        for (const char* name : {"alice", "bob"}) {
            const std::string passphrase = vc::test::passphrase_of(name);
            auto user = vc::test::make_user_with_keys(keys_.crypto, name, passphrase.c_str());
            require(static_cast<bool>(
                        user->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase.c_str()))),
                    "a pass phrase");
            require(static_cast<bool>(store->add_user(*user)), "a user");
        }
        require(static_cast<bool>(vc::office::office_server::start(std::move(store), {}, server_)),
                "the facade's office");
        Login(alice_, "alice");
        Login(bob_, "bob");
    }
    ~FacadeSide()
    {
        alice_.end();
        bob_.end();
        server_->stop();
    }
    FacadeSide(const FacadeSide&) = delete;
    FacadeSide& operator=(const FacadeSide&) = delete;

    // Alice's messages created one request each; the seconds until bob's
    // engine holds them all.
    double Send(std::size_t count)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        require(alice_.client.get_local_users_info(users) && users != nullptr, "alice's users");
        const std::size_t before = Messages(bob_);
        // The engine reads the requests' objects on its own thread: they
        // live until every message has arrived.
        std::vector<std::unique_ptr<VellumcrestMessage>> headers;
        std::vector<std::unique_ptr<VellumcrestMessageMetadata>> bodies;
        std::vector<std::unique_ptr<vellumcrest_client::create_parameters>> requests;
        const Stopwatch watch;
        for (std::size_t i = 0; i < count; ++i) {
            auto& header = *headers.emplace_back(std::make_unique<VellumcrestMessage>());
            header.Subject = Subject(i).toStdString();
            header.Sender = "alice";
            header.Recipients = {WipedText("bob")};
            auto& body = *bodies.emplace_back(std::make_unique<VellumcrestMessageMetadata>());
            body.Text = kText.toStdString();
            auto& parameters =
                *requests.emplace_back(std::make_unique<vellumcrest_client::create_parameters>(1));
            auto& p = parameters[0];
            p.user_directory_timestamp = users->get_newest_user_timestamp();
            p.object_kind = kMessageKind;
            p.header = &header;
            p.metadata = &body;
            p.unique_id.reset();
            // As the program's compose window makes them.
            p.share_list.set_share("bob", vc::share_permission::kReader);
            p.share_list.set_full_share("alice");
            p.first_version_value = vc::messages::kMessageFirstVersionValue;
            std::int32_t request = -1;
            // One at a time, as the program's request pump sends them.
            require(alice_.client.enqueue_create_objects(parameters, request) && Created(request),
                    "a message created");
        }
        const auto deadline = std::chrono::steady_clock::now() + kFacadeWait;
        while (Messages(bob_) < before + count) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "alice holds %zu messages, bob %zu (before %zu)\n", Messages(alice_),
                             Messages(bob_), before);
                for (const vc::test::front::Event& event : alice_.target.events())
                    if (event.code == 0x12)
                        std::fprintf(stderr, "alice's request %d failed (%d)\n", event.a, event.b);
                require(false, "bob's engine holds every message");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return watch.seconds();
    }

private:
    void Login(vc::test::Engine& engine, const char* user)
    {
        // The program's own callbacks build and read message objects.
        engine.client.set_callbacks(
            vc::shell::MakeEngineCallbacks(engine_notification_user_data(&engine.target)));
        require(engine.start(server_->port(), user) &&
                    engine.target.wait_for(kSessionReady, nullptr, std::chrono::minutes(2)),
                "a facade login");
        engine.client.unblock_notifications();
    }
    // The create request answered with success (false on a failure or at the deadline).
    bool Created(std::int32_t request)
    {
        const auto deadline = std::chrono::steady_clock::now() + kFacadeWait;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const vc::test::front::Event& event : alice_.target.events())
                if (event.a == request && (event.code == kSucceeded || event.code == kFailed)) {
                    if (event.code == kFailed)
                        std::fprintf(stderr, "create failed: %d\n", event.b);
                    return event.code == kSucceeded;
                }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    static std::size_t Messages(vc::test::Engine& engine)
    {
        std::vector<std::int64_t> ids;
        return engine.client.get_object_ids(kMessageKind, ids) ? ids.size() : 0;
    }

    vc::test::KeySession keys_;
    std::unique_ptr<vc::office::office_server> server_;
    vc::test::Engine alice_;
    vc::test::Engine bob_;
};

// ---- the program ----

// The served office: at namespace scope, so that the exit of a failed step
// still ends the child.
std::unique_ptr<vc::test::OfficeProgram> served_office;

class ProgramSide
{
public:
    explicit ProgramSide(const std::filesystem::path& root)
        : home_(root / "home"), store_(Folder(root / "office")), data_(Folder(root / "data"))
    {
        QString alice_temporary;
        QString bob_temporary;
        QString error;
        served_office = std::make_unique<vc::test::OfficeProgram>();
        require(vc::test::ServeTwoPersonOffice(*served_office, store_, data_, alice_temporary, bob_temporary,
                                               error),
                qPrintable(error));
        alice_ = std::make_unique<Person>("alice");
        bob_ = std::make_unique<Person>("bob");
        bool finished = false;
        require(alice_->FirstLogin(alice_temporary, true, finished) && finished, "alice's first login");
        require(bob_->FirstLogin(bob_temporary, false, finished) && finished, "bob's first login");
        require(vc::test::WaitUntil([&] { return KnowsUser(*alice_, "bob"); }, kProgramWait),
                "alice knows bob");
        vc::test::ModalScript script;
        require(alice_->SignKeyOf(script, "bob") && alice_->WaitSettled(), "alice signs bob's key");
        require(bob_->SignKeyOf(script, "alice") && bob_->WaitSettled(), "bob signs alice's key");
        vc::test::ShowMessageFilter(*alice_, CMsgInterface::kInbox);
        vc::test::ShowMessageFilter(*bob_, CMsgInterface::kInbox);
        require(alice_->WaitSettled() && bob_->WaitSettled(), "both settled");
    }
    ~ProgramSide()
    {
        for (Person* person : {bob_.get(), alice_.get()}) {
            // Messages leave no work files: nothing is queued to wipe, so the
            // disconnect opens no window.
            const vc::test::ModalScript nothing_to_wipe;
            if (person->Run(vc::shell::CMainFrameSession::kDisconnectCommand))
                vc::test::WaitUntil([&] { return person->connection() == "Disconnected"; }, kProgramWait);
        }
        for (Person* person : {bob_.get(), alice_.get()}) {
            person->window().close();
            vc::test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait);
            person->app.ExitInstance(0);
        }
        served_office.reset();
    }
    ProgramSide(const ProgramSide&) = delete;
    ProgramSide& operator=(const ProgramSide&) = delete;

    struct Run
    {
        // From the first New to bob's pane showing the last message.
        double seconds = 0;
        // Each message's wait for New (the message before it going out), New,
        // compose, Send and the turn after it.
        std::vector<double> message_seconds;
        // The most message windows alice had open at once.
        int most_open_windows = 0;
    };

    // Alice's messages through New and the compose window, until bob's pane
    // shows them all in his inbox.
    Run Send(std::size_t count)
    {
        const std::size_t before = vc::test::MessagesInFilter(*bob_, CMsgInterface::kInbox).size();
        const vc::messages::CMsgView* pane = vc::test::MessagesPaneOf(*bob_);
        const vc::shell::CHostTreeView* inbox = vc::test::FilterTreeOf(*bob_);
        require(pane != nullptr && inbox != nullptr, "bob's messages pane and filter tree");
        const CMsgState& alices_windows = alice_->wiring().MsgInterface().GetStateObject();
        Run run;
        for (std::size_t i = 0; i < count; ++i) {
            const Stopwatch message;
            double helpers = 0;
            // Until New is enabled again, the program's events run; the
            // checks between them are the benchmark's.
            require(vc::bench::RunUntil(
                        [&] {
                            const Stopwatch check;
                            const bool enabled = alice_->IsEnabled(vc::test::kNewMessageCommand);
                            helpers += check.seconds();
                            return enabled;
                        },
                        kProgramWait),
                    "the New command enabled");
            require(alice_->Run(vc::test::kNewMessageCommand), "the New command");
            const Stopwatch look;
            CMsgMainFrame* compose = Editing();
            helpers += look.seconds();
            require(compose != nullptr, "a compose window");
            // The message is typed: the event loop runs meanwhile.
            QCoreApplication::processEvents();
            compose->Bar()->Recipients()->setText(QStringLiteral("bob"));
            compose->Bar()->Subject()->setText(Subject(i));
            compose->Body()->SetText(kText);
            compose->ValidateAndSend();
            require(compose->IsSending(), "the message sending");
            run.most_open_windows = std::max(run.most_open_windows, alices_windows.GetFrameCount());
            QCoreApplication::processEvents();
            run.message_seconds.push_back(message.seconds() - helpers);
        }
        const Stopwatch arriving;
        require(vc::bench::RunUntil(
                    [&] {
                        return pane->RowCount() == static_cast<int>(before + count) &&
                               inbox->GetNumObjIDsInFilter(CMsgInterface::kInbox) == before + count;
                    },
                    kProgramWait),
                "bob's inbox shows every message");
        run.seconds =
            std::accumulate(run.message_seconds.begin(), run.message_seconds.end(), 0.0) + arriving.seconds();
        return run;
    }

private:
    static QString Folder(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
    static bool KnowsUser(const Person& person, const std::string& user)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        return person.client().get_local_users_info(users) && users && users->lookup(user) != nullptr;
    }
    // The compose window not yet sending (the one New just opened).
    static CMsgMainFrame* Editing()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<CMsgMainFrame*>(widget);
                window != nullptr && window->isVisible() && window->IsComposeFrame() && !window->IsSending())
                return window;
        return nullptr;
    }

    vc::test::PrivateHome home_;
    const QString store_;
    const QString data_;
    std::unique_ptr<Person> alice_;
    std::unique_ptr<Person> bob_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t count = 1000;
    std::string side = "both";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--messages") == 0)
            count = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--side") == 0)
            side = argv[i + 1];
    }
    require(side == "both" || side == "program" || side == "facade", "--side both, program or facade");
    require(count >= 1, "at least one message");
    vellumcrest_engine_init();

    const vc::test::TempDir root;
    const QString settings = QString::fromStdString((root.path() / "settings").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);

    double facade = 0;
    double facade_cpu = 0;
    if (side != "program") {
        std::filesystem::create_directories(root.path() / "facade");
        FacadeSide engines(root.path() / "facade");
        const double cpu = vc::bench::process_cpu_seconds();
        facade = engines.Send(count);
        facade_cpu = vc::bench::process_cpu_seconds() - cpu;
    }
    ProgramSide::Run program;
    // The wall times drift with the machine's speed from run to run; the
    // processor times over the same span are steadier.
    double program_cpu = 0;
    double interface_cpu = 0;
    if (side != "facade") {
        ProgramSide windows(root.path() / "program");
        const double cpu = vc::bench::process_cpu_seconds();
        const double interface = vc::bench::thread_cpu_seconds();
        program = windows.Send(count);
        program_cpu = vc::bench::process_cpu_seconds() - cpu;
        interface_cpu = vc::bench::thread_cpu_seconds() - interface;
    }
    // The first and the last hundred messages (fewer in a short run).
    const std::size_t block = std::max<std::size_t>(1, std::min<std::size_t>(100, count / 2));
    const auto& each = program.message_seconds;
    const double first = each.empty() ? 0 : std::accumulate(each.begin(), each.begin() + block, 0.0);
    const double last = each.empty() ? 0 : std::accumulate(each.end() - block, each.end(), 0.0);

    std::printf("%zu messages from alice to bob, from the first send to bob's inbox showing the last\n",
                count);
    std::printf("  program: New, compose, Send to bob's pane  %9.1f ms\n", program.seconds * 1000.0);
    std::printf("  engine facade: create requests to bob      %9.1f ms\n", facade * 1000.0);
    std::printf("  program / facade                          %9.2f (goal: within 1.5)\n",
                program.seconds / std::max(facade, 1e-9));
    std::printf("  program, first %4zu messages               %9.1f ms\n", block, first * 1000.0);
    std::printf("  program, last %4zu messages                %9.1f ms\n", block, last * 1000.0);
    std::printf("  last / first                              %9.2f (goal: within 1.2)\n",
                last / std::max(first, 1e-9));
    std::printf("  most message windows open at once         %9d\n", program.most_open_windows);
    const double per_message = 1000.0 / static_cast<double>(std::max<std::size_t>(count, 1));
    std::printf("  processor time a message: the program's user-interface thread %.2f ms, its process "
                "%.2f ms (the office apart); the facade's process %.2f ms (the office in it)\n",
                interface_cpu * per_message, program_cpu * per_message, facade_cpu * per_message);
    return 0;
}
