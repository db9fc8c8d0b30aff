// The documents controller's command enabling over a real local database
// (20,000 documents by default, an offline session): computing each
// document's enable word as the list does when it fills its rows (the object
// information fetched, then the word), beside the floor of the same
// get_object_info calls with the same mask; then Select All and one enabling
// pass of the document toolbar's commands and of a menu opening (every code
// 15 to 61), beside a plain loop answering the same codes from a vector of
// the same words. Prints the best of three and the ratios.
// Options: --documents N.
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/test_front_end.h"
#include "support/test_users.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/ports/unavailable_document_dialogs.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;
namespace front = vc::test::front;

constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";
// What the list's fill asks for each row's word.
constexpr std::uint32_t kWordMask = vellumcrest_object_info::kLock |
                                    vellumcrest_object_info::kVersionSummary |
                                    vellumcrest_object_info::kPrivateData;
// The document buttons of the main toolbar: Import, Edit, View, Work with
// Latest, Check Out, Check In, Explore Work Folder, Search.
constexpr int kToolbarCodes[] = {17, 23, 30, 19, 43, 44, 58, 61};

class NoChecker final : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                       vc::documents::WorkFileCheckOutcome&) override
    {
        return kKilled;
    }
};

class QuietAreaViews final : public vc::shell::AreaViews
{
public:
    std::uint32_t CurrentFilter(vc::shell::AreaType) const override { return 0; }
    void Activate(vc::shell::AreaType, std::uint32_t) override {}
    void EnableAll(bool) override {}
};

// Every row listed; the selection as Select All leaves it.
class ListedPane final : public DocumentPaneView
{
public:
    void EmptyList() override {}
    void FillRow(const DocumentRowData&) override {}
    void DeleteRow(std::int64_t) override {}
    int FindRow(std::int64_t) const override { return -1; }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids = selected; }
    std::int64_t GetSelectedRowUserData() const override { return selected.empty() ? 0 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectRows(const Ids& ids) override { selected = ids; }
    void FillUserChoiceCombo() override {}
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}

    Ids rows;
    Ids selected;
};

void store_object(vellumcrest_database& database, vellumcrest_crypto_manager& crypto, vellumcrest_user& owner,
                  std::uint64_t object_id)
{
    vellumcrest_object object;
    object.set_object_id(object_id);
    object.set_object_type(1);
    object.set_timestamp(object_id);
    object.share_list().set_full_share(owner.get_username());
    const auto& local_key = owner.get_local_database_symmetric_key(crypto, owner.get_key_index());
    vellumcrest_object::symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object.local_object_key());
    object.set_local_key_index(owner.get_key_index());
    front::Header header("document " + std::to_string(object_id));
    front::Metadata metadata("summary");
    object.set_header_metadata(crypto, object_key, &header, &metadata);
    object.sign_share_list(crypto, owner);
    object.sign_header_metadata_unique_id(crypto, owner);
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(vellumcrest_audit_action::create, owner.get_username(), vellumcrest_object_audit::kNoVersion,
               object.get_next_audit_sequence());
    audit->set_time(1000);
    audit->sign(crypto, owner);
    object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    object.audits().push_back(std::move(audit));
    database.write_object(object);
}

void write_office(const std::string& base, int documents)
{
    vc::test::KeySession session;
    vellumcrest_database database;
    require(static_cast<bool>(database.create_database(base, 1, kOffice, kOwner)),
            "create the local database");
    auto owner = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
    require(static_cast<bool>(owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase))),
            "pass phrase");
    owner->set_timestamp(10);
    database.begin_transaction();
    database.write_user(*owner);
    database.commit_transaction();
    for (int first = 1; first <= documents; first += 1000) {
        database.begin_transaction();
        for (int id = first; id < first + 1000 && id <= documents; ++id)
            store_object(database, session.crypto, *owner, static_cast<std::uint64_t>(id));
        database.commit_transaction();
    }
    database.close();
}

struct Shell
{
    vc::test::ScriptedPrompter prompter;
    vc::test::ManualClock clock;
    vc::test::WaitCounter waits;
    vc::test::LaunchRecorder launcher;
    vc::test::MessageRecorder window;
    QTemporaryDir data_folder;
    vc::test::FakeEngine engine;
    vc::test::FakeMainFrame frame{engine};
    vc::test::FakePaneHost panes;
    vc::test::FakeLocalFolders folders{data_folder.path()};
    vc::test::FakeDocumentsArea documents;
    vc::test::FakeMessagesArea messages;
    vc::test::FakeChatArea chat;
    vc::test::FakeBackupArea backup;
    vc::test::FakeUserDirectoryArea users;
    vc::test::FakeSecureDeleteDialogs secure_delete_dialogs;
    vc::test::FakeSecureDeleter secure_deleter;
    vc::test::FakeMailSender mail;
};

struct Bench
{
    explicit Bench(const std::string& base)
    {
        harness.frame.data_directory = QString::fromStdString(base + "data/");
        harness.frame.user_name = QString::fromLatin1(kOwner);
        harness.frame.office_name = QString::fromLatin1(kOffice);
        client.set_callbacks(vc::shell::MakeEngineCallbacks(0));
        require(client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                            ObfuscatedString(kPassphrase)) &&
                    client.start_offline(),
                "offline session");
        harness.frame.SetOffline();
        doc.SetDocState(&state);
        doc.SetActive(true);
    }
    ~Bench()
    {
        doc.SetDocState(nullptr);
        client.stop_offline();
    }

    vellumcrest_client engine_client;
    vc::shell::ClientEngine client{engine_client};
    Shell harness;
    ScopedPopupRegistry installed_popups{harness.frame.popups};
    QuietAreaViews views;
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, harness.documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    vc::shell::CentralInterface central{{client,
                                         harness.frame,
                                         harness.panes,
                                         views,
                                         harness.folders,
                                         harness.documents,
                                         harness.messages,
                                         harness.backup,
                                         harness.users,
                                         harness.chat,
                                         steps,
                                         harness.prompter,
                                         harness.waits,
                                         harness.secure_deleter,
                                         harness.mail,
                                         harness.window.target(),
                                         QString(),
                                         QString(),
                                         {},
                                         {},
                                         {}}};
    UnavailableDocumentDialogs dialogs{harness.prompter};
    NoChecker checker;
    ListedPane pane;
    CDocState state;
    CDocInterface doc{{client,
                       central,
                       harness.frame,
                       folders,
                       harness.prompter,
                       harness.waits,
                       harness.clock,
                       harness.launcher,
                       dialogs,
                       checker,
                       {},
                       [this]() -> DocumentPaneView* { return &pane; },
                       {},
                       nullptr,
                       {}}};
};

// The reference: the same codes answered from a vector of the words, by the
// same kinds of rule (offline, the list active, no filter tree).
bool PlainAnswer(int code, const std::vector<std::uint64_t>& words, std::size_t count)
{
    const auto any = [&](int c) {
        const std::uint64_t bit = std::uint64_t{1} << CommandBitOrNone(c);
        return std::any_of(words.begin(), words.end(), [bit](std::uint64_t w) { return (w & bit) != 0; });
    };
    const auto all = [&](int c) {
        const std::uint64_t bit = std::uint64_t{1} << CommandBitOrNone(c);
        return std::all_of(words.begin(), words.end(), [bit](std::uint64_t w) { return (w & bit) != 0; });
    };
    switch (code) {
    case 19:
    case 21:
    case 26:
    case 39:
    case 50:
    case 33:
    case 34:
    case 36:
    case 42:
    case 59:
        return count > 0 && any(code);
    case 22:
    case 58:
    case 54:
        return true;
    case 23:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 40:
    case 41:
    case 47:
    case 57:
        return count == 1 && all(code);
    case 24:
    case 60:
        return count == 1;
    case 53:
        return false;
    case 61:
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    int documents = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--documents") == 0)
            documents = std::atoi(argv[i + 1]);
    const std::string base = std::filesystem::temp_directory_path().string() + "/bench_document_enabling_" +
                             std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    Stopwatch setup;
    write_office(base, documents);
    std::printf("%d documents written in %.1f s\n", documents, setup.seconds());

    {
        Bench bench(base);
        DocumentPaneView::Ids ids;
        for (int id = 1; id <= documents; ++id)
            ids.push_back(id);
        bench.pane.rows = ids;

        // The words, as the list's fill computes them; beside the fetches alone.
        const auto fetch_pass = [&] {
            int answered = 0;
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                answered += bench.client.get_object_info(id, kWordMask, info) ? 1 : 0;
            }
            return answered;
        };
        const auto word_pass = [&] {
            int answered = 0;
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (bench.client.get_object_info(id, kWordMask, info)) {
                    bench.doc.ComputeCommandEnableWord(info);
                    ++answered;
                }
            }
            return answered;
        };
        require(fetch_pass() == documents, "every document answers");
        double words_ms = 1e300;
        double fetch_ms = 1e300;
        for (int round = 0; round < 3; ++round) {
            Stopwatch watch;
            require(word_pass() == documents, "every word computed");
            words_ms = std::min(words_ms, watch.milliseconds());
            watch.restart();
            require(fetch_pass() == documents, "every document answers");
            fetch_ms = std::min(fetch_ms, watch.milliseconds());
        }

        // Select All, then the toolbar's and a menu's enabling.
        std::vector<std::uint64_t> words;
        for (const std::int64_t id : ids) {
            std::uint64_t word = 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                if (CommandBitOrNone(code) >= 0 && bench.doc.IsCommandEnabledForDocument(id, code))
                    word |= std::uint64_t{1} << CommandBitOrNone(code);
            words.push_back(word);
        }
        int enabled = 0;
        int plain_enabled = 0;
        const auto enabling_pass = [&] {
            bench.pane.SelectRows(ids);
            enabled = 0;
            for (const int code : kToolbarCodes)
                enabled += bench.doc.IsCommandEnabled(code) ? 1 : 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                enabled += bench.doc.IsCommandEnabled(code) ? 1 : 0;
        };
        std::vector<std::int64_t> plain_selection;
        const auto plain_pass = [&] {
            plain_selection = ids;
            plain_enabled = 0;
            for (const int code : kToolbarCodes)
                plain_enabled += PlainAnswer(code, words, plain_selection.size()) ? 1 : 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                plain_enabled += PlainAnswer(code, words, plain_selection.size()) ? 1 : 0;
        };
        double enabling_ms = 1e300;
        double plain_ms = 1e300;
        for (int round = 0; round < 3; ++round) {
            const double ours = vc::test::operations_per_second(0.5, enabling_pass, 1);
            const double plain = vc::test::operations_per_second(0.5, plain_pass, 1);
            enabling_ms = std::min(enabling_ms, 1000.0 / ours);
            plain_ms = std::min(plain_ms, 1000.0 / plain);
        }
        if (enabled != plain_enabled) {
            std::fprintf(stderr, "the plain loop enabled %d commands, the controller %d\n", plain_enabled,
                         enabled);
            return 1;
        }

        std::printf("%-52s %10.2f ms   floor %10.2f ms   ratio %.3f\n",
                    "words of every document (fetch + word)", words_ms, fetch_ms,
                    vc::test::ratio(words_ms, fetch_ms));
        std::printf("%-52s %10.4f ms   plain %10.4f ms   ratio %.3f\n",
                    "Select All + toolbar + menu enabling (per pass)", enabling_ms, plain_ms,
                    vc::test::ratio(enabling_ms, plain_ms));
        std::printf("commands enabled per pass: %d of %zu\n", enabled,
                    std::size(kToolbarCodes) +
                        static_cast<std::size_t>(kLastDocCommand - kFirstDocCommand + 1));
        std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    }
    std::filesystem::remove_all(base);
    return 0;
}
