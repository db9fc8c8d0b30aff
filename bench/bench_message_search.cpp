// The message search over 50,000 messages from bob to alice, each a subject
// and a 2 KB body of dictionary words, seeded into the stand-in office in
// process and synchronised into alice's local database by her real engine's
// login. The search worker (MessageSearchThread, on this thread, without
// progress) looks in subject and body without case, for one word and for
// three; beside it `grep -rilF` over the same plaintext written as one file
// per message (three words: the second and third `grep -ilF` over the
// files the first named). The worker's first run checks every signature
// (reported as the cold run); the figures that count follow one warm-up.
// Goal: the warm search within 5 times grep. The bare loop of
// get_object_info with the search's parts over the same ids shows the share
// of the engine's reading and decryption.
// Options: --messages N (default 50,000), --rounds N (default 3; the best
// round of each counts).
#include "bench_controller_parts.h"
#include "bench_online_session.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_seeding.h"
#include "support/office_objects.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/test_user_source.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/search/msg_search_worker.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Times the message search against grep over the same texts and fails when the two disagree on the
// number of matches. main makes a fixed set of texts and sends each down two paths: as a signed
// object copied into the office and synchronised to alice, and as plain files in a temporary
// folder. GrepAll then counts the matching files, and SearchRun requires that count of every
// search, so the files and messages must stay one to one. The timed rounds come last, and their
// best times go to Figure.
extern char** environ;

namespace {

using vc::bench::require;
using vc::messages::MessageSearchCriteria;
using vc::test::Stopwatch;

constexpr const char* kOfficeName = "office";
// Distinct texts; the messages are copies of them in turn.
constexpr std::size_t kTexts = 100;
// A lower limit, not an exact size: MakeText adds whole words until the body reaches it, so a body
// can run a few bytes over.
constexpr std::size_t kBodyBytes = 2048;

// Lower-case words of the system's dictionary, or made-up ones without it.
std::vector<std::string> Dictionary()
{
    std::vector<std::string> words;
    std::ifstream file("/usr/share/dict/words");
    std::string word;
    // A missing file leaves the stream failed, so the loop ends at once with no words and the
    // fallback below takes over. Capitals, apostrophes and accented letters drop a word.
    while (std::getline(file, word))
        if (word.size() >= 3 && word.size() <= 10 &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            words.push_back(word);
    if (words.size() < 1000) {
        words.clear();
        // The multiplier shares no factor with 100003, so the 20000 made-up words are all
        // different; i = 13 gives 102947 % 100003 = 2944, thus "w2944". The digits keep them from
        // matching a searched word.
        for (int i = 0; i < 20000; ++i)
            words.push_back("w" + std::to_string(i * 7919 % 100003));
    }
    return words;
}

// Draws words in a repeatable sequence: the seed is fixed, so the same dictionary and the same
// order of calls give the same texts on every run. It keeps a reference to the list, which must
// outlive it and must not be empty, as Next takes a remainder by its size.
class Words
{
public:
    explicit Words(const std::vector<std::string>& words) : words_(words) {}
    const std::string& Next()
    {
        // The unsigned product wraps at 64 bits, which is the generator's modulus. The index comes
        // from the upper 31 bits because the low bits of such a generator repeat after short
        // periods.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return words_[(state_ >> 33) % words_.size()];
    }

private:
    const std::vector<std::string>& words_;
    std::uint64_t state_ = 42;
};

struct MessageText
{
    std::string subject;
    std::string body;
};

// The searched words go into some texts only: the first into every fourth
// text's subject, the second into every second text's body, the third into
// every third text's body.
const char* const kTerms[] = {"quarterly", "reconciliation", "forecast"};

// The index alone decides which searched words are planted. Texts 0, 12, 24 up to 96 get all
// three, so 9 of the 100 texts match the three-word search for certain, and 25 match the first
// word. The planted capitals make both sides prove that they ignore case.
MessageText MakeText(std::size_t index, Words& words)
{
    MessageText text;
    for (int i = 0; i < 5; ++i)
        text.subject += (i == 0 ? "" : " ") + words.Next();
    if (index % 4 == 0)
        text.subject += " Quarterly";
    if (index % 2 == 0)
        text.body += "Reconciliation ";
    if (index % 3 == 0)
        text.body += "the forecast ";
    // Each turn draws two words: one is appended, the other only lends its length to choose the
    // separator. Dictionary words have 3 to 10 letters, so only a length of 9 ends the line; the
    // made-up words have at most 7 characters and never do.
    while (text.body.size() < kBodyBytes)
        text.body += words.Next() + (words.Next().size() % 9 == 0 ? ".\n" : " ");
    return text;
}

// Builds one signed message per distinct text; main has seed_objects turn it into as many copies
// as that text needs.
std::unique_ptr<vellumcrest_object> MessageObject(vellumcrest_crypto_manager& crypto, vellumcrest_user& bob,
                                                  const vellumcrest_user_source& users,
                                                  const MessageText& text)
{
    VellumcrestMessage header;
    header.Subject = text.subject;
    header.Sender = "bob";
    header.Recipients = {WipedText(std::string("alice"))};
    VellumcrestMessageMetadata body;
    body.Text = text.body;
    vellumcrest_object_unique_id no_unique_id;
    no_unique_id.reset();
    vellumcrest_object made;
    require(static_cast<bool>(
                made.action_create(crypto, bob, vc::test::kOfficeKeyTimestamp, users,
                                   vc::test::make_share_list({{"bob", vc::share_permission::kManager},
                                                              {"alice", vc::share_permission::kAuthor}}),
                                   CMsgInterface::kMessageKind, &header, &body, no_unique_id,
                                   CMsgInterface::kMessageKind, nullptr, false)),
            "the message");
    std::unique_ptr<vellumcrest_object> object = made.get_change(0);
    // The object and its audits get the same time, one past the key timestamp that action_create
    // was given.
    object->set_timestamp(vc::test::kOfficeKeyTimestamp + 1);
    for (const auto& audit : object->audits())
        audit->set_time(vc::test::kOfficeKeyTimestamp + 1);
    return object;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream buffers, so a full disk may only show at the flush, and the destructor would
    // swallow the error. A short file could make grep miss a word that the message has.
    require(static_cast<bool>(file.flush()), "write a file for grep");
}

// grep with the arguments as a child process: the lines it prints.
std::vector<std::string> Grep(std::vector<std::string> arguments)
{
    int pipe_ends[2];
    // Close-on-exec keeps both original ends out of grep; the copy that adddup2 puts on its
    // standard output does not inherit the flag and stays open.
    require(::pipe2(pipe_ends, O_CLOEXEC) == 0, "a pipe for grep");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::vector<char*> argv;
    // The pointers lead into the strings of the by-value parameter, so arguments must not change
    // before the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed before the reading starts. While it stayed open, the read
    // loop would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    require(spawned == 0, "start grep");
    std::string output;
    char buffer[65536];
    // The output is drained before waitpid: a long list of names fills the pipe, and grep would
    // then block on writing while this process waited for its exit.
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // grep exits with 0 for a match and 1 for none, both valid here; 2 and above mean an error.
    require(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) <= 1, "grep");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// `grep -rilF` of the first word over the folder, then `grep -ilF` of each
// further word over the files named so far: the files with every word.
std::size_t GrepAll(const std::vector<std::string>& terms, const std::string& folder)
{
    std::vector<std::string> files = Grep({"grep", "-rilF", terms[0], folder});
    // The loop stops once no file is left, because grep without file names would read standard
    // input instead of finding nothing.
    for (std::size_t i = 1; i < terms.size() && !files.empty(); ++i) {
        std::vector<std::string> arguments{"grep", "-ilF", terms[i]};
        arguments.insert(arguments.end(), files.begin(), files.end());
        files = Grep(arguments);
    }
    return files.size();
}

class NoProgress : public vc::shell::SearchProgress
{
public:
    void ItemReached(std::size_t, std::size_t) override {}
    void MatchesSoFar(std::size_t) override {}
};

MessageSearchCriteria TextSearch(const std::vector<std::string>& terms)
{
    MessageSearchCriteria criteria;
    criteria.current_user = "alice";
    criteria.include_sent = criteria.include_received = true;
    criteria.text_filter = criteria.in_subject = criteria.in_body = true;
    // Joins the words with single spaces into one search text, such as "quarterly reconciliation
    // forecast". The worker must take this as all words required, or its count would differ from
    // GrepAll's.
    for (const std::string& term : terms)
        criteria.text += (criteria.text.empty() ? "" : " ") + term;
    return criteria;
}

// Returns the milliseconds of the worker call alone. The results are new for each run, so no ids
// carry over, and the check comes after the time is taken.
double SearchRun(vc::shell::EnginePort& engine, const MessageSearchCriteria& criteria, std::size_t expected)
{
    const std::atomic<bool> no_stop{false};
    NoProgress progress;
    vc::messages::search::MsgSearchResults results;
    Stopwatch watch;
    vc::messages::search::MessageSearchThread(engine, criteria, no_stop, progress, results);
    const double ms = watch.milliseconds();
    require(results.found_ids.size() == expected && results.not_searched == 0,
            "the search finds what grep finds");
    return ms;
}

// Prints measured divided by reference; the target is only text beside it, and missing it does not
// fail the run.
void Figure(const char* what, double measured, double reference, const char* target)
{
    std::printf("%-44s %9.1f ms  %9.1f ms  %5.2fx  (%s)\n", what, measured, reference, measured / reference,
                target);
}

} // namespace

int main(int argc, char** argv)
{
    // The 0 keeps a platform already set in the environment. It must come before QApplication,
    // which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::uint64_t messages = 50000;
    int rounds = 3;
    vc::bench::ReadCountAndRounds(argc, argv, "--messages", messages, rounds);
    // Without one round at least, the best times below would stay at the largest double.
    rounds = std::max(rounds, 1);
    // Fewer messages than texts would leave some texts without a copy.
    messages = std::max<std::uint64_t>(messages, kTexts);
    vellumcrest_engine_init();

    // Covers making the texts, seeding and writing grep's files as well as the login and
    // synchronisation.
    Stopwatch setup;
    vc::bench::InMemoryOffice office(kOfficeName);
    vc::test::TestUserSource users;
    users.add(office.AddUser("alice"));
    vellumcrest_user& bob = office.AddUser("bob");
    users.add(bob);

    const std::vector<std::string> dictionary = Dictionary();
    // Refers to dictionary, which therefore has to stay in scope while texts are made.
    Words words(dictionary);
    std::vector<MessageText> texts;
    for (std::size_t i = 0; i < kTexts; ++i)
        texts.push_back(MakeText(i, words));
    // The process id keeps runs at the same time out of each other's folder, where foreign files
    // would change grep's counts.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_message_search_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < kTexts; ++i) {
        // Spreads the remainder over the first texts so that the copies add up to messages: 1,050
        // gives 11 copies to texts 0 to 49 and 10 to the rest.
        const std::size_t copies = messages / kTexts + (i < messages % kTexts ? 1 : 0);
        require(static_cast<bool>(vc::office::seed_objects(
                    office.Store(), *MessageObject(office.Crypto(), bob, users, texts[i]), copies)),
                "the seeded messages");
        for (std::size_t copy = 0; copy < copies; ++copy)
            WriteFile(folder / ("m" + std::to_string(i) + "_" + std::to_string(copy) + ".txt"),
                      texts[i].subject + "\n" + texts[i].body);
    }

    vc::bench::DispatchingSession session;
    const vc::bench::DispatchingWindow& window = session.window;
    session.online.LogIn(
        session.harness, session.Login(office.Port(), "alice", kOfficeName),
        vc::shell::MakeEngineCallbacks(reinterpret_cast<std::uintptr_t>(&session.target)),
        [&window] {
            return vc::bench::RunUntil([&window] { return window.Seen(vc::bench::kSessionReadyCode); },
                                       600000);
        },
        [&window] {
            vc::bench::RunUntil([&window] { return window.Seen(vc::bench::kSessionEndedCode); }, 120000);
        });
    std::vector<std::int64_t> ids;
    // A partly synchronised database would make the search look faster and its matches too few, so
    // the count is checked before any timing.
    require(session.online.client.get_object_ids(CMsgInterface::kMessageKind, ids) && ids.size() == messages,
            "the synchronised messages");
    const double setup_seconds = setup.seconds();
    vc::shell::EnginePort& engine = session.online.client;

    const std::vector<std::string> one{kTerms[0]};
    const std::vector<std::string> three{kTerms[0], kTerms[1], kTerms[2]};
    // The expected counts come from grep, not from the planting rule, because a random word can
    // equal a searched one. These runs also bring the files into the system's cache before grep is
    // timed.
    const std::size_t one_expected = GrepAll(one, folder.string());
    const std::size_t three_expected = GrepAll(three, folder.string());

    // The first run checks every message's signatures.
    const double cold_ms = SearchRun(engine, TextSearch(one), one_expected);
    double one_ms = std::numeric_limits<double>::max();
    double three_ms = std::numeric_limits<double>::max();
    double grep_one_ms = std::numeric_limits<double>::max();
    double grep_three_ms = std::numeric_limits<double>::max();
    double bare_ms = std::numeric_limits<double>::max();
    // The bare loop asks for the same parts as the one-word search, so its time is set beside
    // one_ms only.
    const std::uint32_t parts = vc::messages::search::MsgSearchFetchMask(TextSearch(one));
    // Each figure keeps its own minimum, so the best times may come from different rounds.
    for (int round = 0; round < rounds; ++round) {
        Stopwatch bare;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            require(engine.get_object_info(id, parts, info), "a message");
        }
        bare_ms = std::min(bare_ms, bare.milliseconds());
        one_ms = std::min(one_ms, SearchRun(engine, TextSearch(one), one_expected));
        three_ms = std::min(three_ms, SearchRun(engine, TextSearch(three), three_expected));
        // Timed from outside, grep's figure includes starting the process and collecting its
        // output; the three-word run starts up to three processes.
        Stopwatch grep_one;
        require(GrepAll(one, folder.string()) == one_expected, "grep, one word");
        grep_one_ms = std::min(grep_one_ms, grep_one.milliseconds());
        Stopwatch grep_three;
        require(GrepAll(three, folder.string()) == three_expected, "grep, three words");
        grep_three_ms = std::min(grep_three_ms, grep_three.milliseconds());
    }

    std::printf("%llu messages synchronised in %.1f s; %zu and %zu matches; best of %d rounds\n",
                static_cast<unsigned long long>(messages), setup_seconds, one_expected, three_expected,
                rounds);
    Figure("cold first search, one word / grep", cold_ms, grep_one_ms, "signatures checked");
    Figure("search, one word / grep -rilF", one_ms, grep_one_ms, "target within 5x");
    Figure("search, three words / grep -rilF, -ilF, -ilF", three_ms, grep_three_ms, "target within 5x");
    // A ratio of 1.25x would mean that a fifth of the search time goes to matching and the rest to
    // the engine's reading.
    Figure("search, one word / bare get_object_info loop", one_ms, bare_ms, "the engine's share");
    std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    session.online.LogOut();
    std::filesystem::remove_all(folder);
    return 0;
}
