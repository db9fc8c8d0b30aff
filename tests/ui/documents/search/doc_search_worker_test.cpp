#include "doc_search_documents.h"
#include "support/log_capture.h"
#include "ui/documents/search/doc_search_text.h"
#include "ui/documents/search/doc_search_worker.h"

#include <gtest/gtest.h>

namespace vc::test::doc_search {
namespace {

using vc::documents::DocSearchCriteria;
using vc::documents::search::DocSearchResults;
using vc::documents::search::DocSearchWorker;
namespace share = vc::share_permission;

class CountingProgress : public vc::shell::SearchProgress
{
public:
    void ItemReached(std::size_t examined, std::size_t count) override
    {
        examined_.push_back(examined);
        count_ = count;
    }
    void MatchesSoFar(std::size_t) override {}

    std::vector<std::size_t> examined_;
    std::size_t count_ = 0;
};

const QDate kDay(2024, 6, 12);

// Ten documents of alice's office; the comments name what each is there for.
std::vector<SearchDocument> TenDocuments()
{
    std::vector<SearchDocument> documents(10);
    const std::int64_t long_ago = LocalTime(kDay.addDays(-30), QTime(12, 0));
    for (std::size_t i = 0; i < documents.size(); ++i) {
        documents[i].id = static_cast<std::int64_t>(i + 1);
        documents[i].name = "Report " + std::to_string(i + 1) + ".txt";
        documents[i].create_time = long_ago;
        documents[i].modify_time = long_ago;
    }
    SearchDocument& budget = documents[0];
    budget.name = "Budget 2024.xls";
    budget.status = "Draft";
    budget.modifier = "bob";
    budget.notes = {"the quarterly review"};
    budget.size = 1023;
    budget.modify_time = LocalTime(kDay, QTime(0, 0));

    SearchDocument& notes = documents[1];
    notes.name = "Budget notes.txt";
    notes.status = "DRAFT final";
    notes.creator = "bob";
    notes.modifier = "bob";
    notes.shares = {{"alice", share::kManager}, {"bob", share::kReader}};
    notes.lock_user = "bob";
    notes.size = 1024;
    notes.modify_time = LocalTime(kDay, QTime(23, 59, 59));

    SearchDocument& plan = documents[2];
    plan.name = "Plan.doc";
    plan.status = "final";
    plan.shares = {{"alice", share::kAuthor}};
    plan.size = 2047;
    plan.modify_time = LocalTime(kDay.addDays(-1), QTime(23, 59, 59));

    SearchDocument& minutes = documents[3];
    minutes.name = "Minutes.txt";
    minutes.creator = "carol";
    minutes.shares = {{"alice", share::kReader}, {"carol", share::kManager}};
    // A lock holder's name as another client wrote it.
    minutes.lock_user = "Alice";
    minutes.size = 2048;
    minutes.modify_time = LocalTime(kDay.addDays(1), QTime(0, 0));

    SearchDocument& hidden = documents[4];
    hidden.name = "Hidden.txt";
    hidden.marked_for_delete = true;
    return documents;
}

DocSearchCriteria Text(const char* text, std::function<void(DocSearchCriteria&)> fields)
{
    DocSearchCriteria criteria;
    criteria.text_filter = true;
    criteria.text = QString::fromUtf8(text);
    if (fields)
        fields(criteria);
    return criteria;
}

DocSearchCriteria User(const char* user, bool DocSearchCriteria::*role)
{
    DocSearchCriteria criteria;
    criteria.user_filter = true;
    criteria.*role = true;
    criteria.user = QString::fromUtf8(user);
    return criteria;
}

DocSearchResults Search(FakeEngine& engine, const DocSearchCriteria& criteria)
{
    DocSearchWorker worker(engine, criteria, "alice");
    std::atomic<bool> stop{false};
    CountingProgress progress;
    DocSearchResults results;
    worker.Run(stop, progress, results);
    return results;
}

TEST(DocSearchWorkerTest, EachCriterionFindsItsDocumentsLastIdFirst)
{
    DocSearchCriteria status_any_case;
    status_any_case.status_filter = true;
    status_any_case.status = "draft";
    DocSearchCriteria status_exact = status_any_case;
    status_exact.status = "Draft";
    status_exact.case_sensitive = true;
    DocSearchCriteria one_kb;
    one_kb.size_filter = true;
    one_kb.at_least_given = true;
    one_kb.at_least_kb = 1;
    one_kb.at_most_given = true;
    one_kb.at_most_kb = 1;
    DocSearchCriteria one_day;
    one_day.date_filter = true;
    one_day.date_is_last_modified = true;
    one_day.from_date_given = true;
    one_day.from_date = LocalTime(kDay, QTime(0, 0));
    one_day.to_date_given = true;
    one_day.to_date = one_day.from_date;
    DocSearchCriteria created_that_day = one_day;
    created_that_day.date_is_last_modified = false;
    const auto in_name = [](DocSearchCriteria& c) { c.in_name = true; };
    const auto in_name_and_notes = [](DocSearchCriteria& c) {
        c.in_name = true;
        c.in_notes = true;
    };
    DocSearchCriteria hidden_included = Text("hidden", in_name);
    hidden_included.include_marked_for_delete = true;

    const struct
    {
        const char* name;
        DocSearchCriteria criteria;
        std::vector<std::int64_t> found;
    } cases[] = {
        {"wild cards alone give no terms", Text("*", in_name), {10, 9, 8, 7, 6, 4, 3, 2, 1}},
        {"a text with no field ticked", Text("budget", nullptr), {}},
        {"terms in the name and in a note", Text("budget quarterly", in_name_and_notes), {1}},
        {"a term found nowhere", Text("budget missing", in_name_and_notes), {}},
        {"only me as manager", User("/", &DocSearchCriteria::role_manager), {10, 9, 8, 7, 6, 2, 1}},
        {"any other user as manager", User("?", &DocSearchCriteria::role_manager), {4}},
        {"a named reader", User("Alice", &DocSearchCriteria::role_reader), {4}},
        {"no user locks", User("|", &DocSearchCriteria::role_locked_by), {10, 9, 8, 7, 6, 3, 1}},
        {"locked by a name in another case", User("ALICE", &DocSearchCriteria::role_locked_by), {4}},
        {"no user created", User("|", &DocSearchCriteria::role_creator), {}},
        {"any other creator", User("?", &DocSearchCriteria::role_creator), {4, 2}},
        {"shared with any other user", User("?", &DocSearchCriteria::role_shared_with), {4, 2}},
        {"status without case", status_any_case, {2, 1}},
        {"status with case", status_exact, {1}},
        {"size of one whole KB", one_kb, {3, 2}},
        {"modified on one day", one_day, {2, 1}},
        {"created on one day", created_that_day, {}},
        {"marked for delete left out", Text("hidden", in_name), {}},
        {"marked for delete with the box", hidden_included, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine;
        SearchDocuments documents(engine, TenDocuments());
        const DocSearchResults results = Search(engine, c.criteria);
        EXPECT_EQ(results.found_ids, c.found);
        EXPECT_EQ(results.skipped_by_stop, 0u);
        EXPECT_EQ(results.skipped_not_downloaded, 0u);
        EXPECT_TRUE(documents.rebuilds().empty());
    }
}

TEST(DocSearchWorkerTest, TextFieldsAreSearchedOnlyWhenTicked)
{
    SearchDocument document;
    document.id = 7;
    document.name = "Name";
    document.folders = {"Projects", "Harbour"};
    document.description = "a lighthouse";
    document.flag_text = "call back";
    document.tasks = {"paint the fence"};
    document.version_descriptions = {"first", "typo fixed"};
    const struct
    {
        const char* text;
        bool DocSearchCriteria::*field;
    } cases[] = {
        {"harbour", &DocSearchCriteria::in_folder},
        {"LIGHTHOUSE", &DocSearchCriteria::in_description},
        {"call", &DocSearchCriteria::in_flags},
        {"fence", &DocSearchCriteria::in_tasks},
        {"typo", &DocSearchCriteria::in_version_descriptions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool ticked : {false, true}) {
            FakeEngine engine;
            SearchDocuments documents(engine, {document});
            DocSearchCriteria criteria = Text(c.text, [](DocSearchCriteria& all) { all.in_name = true; });
            criteria.*c.field = ticked;
            EXPECT_EQ(Search(engine, criteria).found_ids,
                      ticked ? std::vector<std::int64_t>{7} : std::vector<std::int64_t>{});
        }
    }
}

TEST(DocSearchWorkerTest, FetchesOnlyThePartsTheCriteriaNeed)
{
    constexpr std::uint32_t kAlways = 0x1 | 0x2 | 0x100 | 0x4000;
    constexpr std::uint32_t kPrivate = 0x8000;
    // What the fake reads for an object's summary.
    constexpr std::uint32_t kSummaries = 0x4 | 0x4000;
    DocSearchCriteria deleted_included;
    deleted_included.include_marked_for_delete = true;
    DocSearchCriteria flags_with_deleted = Text("x", [](DocSearchCriteria& c) { c.in_flags = true; });
    flags_with_deleted.include_marked_for_delete = true;
    const struct
    {
        const char* name;
        DocSearchCriteria criteria;
        std::uint32_t mask;
    } cases[] = {
        {"nothing", DocSearchCriteria{}, kAlways | kPrivate},
        {"deleted ones included", deleted_included, kAlways},
        {"flags with deleted ones", flags_with_deleted, kAlways | kPrivate},
        {"shared with", User("x", &DocSearchCriteria::role_shared_with), kAlways | kPrivate | 0x10},
        {"reader", User("x", &DocSearchCriteria::role_reader), kAlways | kPrivate | 0x10},
        {"author", User("x", &DocSearchCriteria::role_author), kAlways | kPrivate | 0x10},
        {"manager", User("x", &DocSearchCriteria::role_manager), kAlways | kPrivate | 0x10},
        {"creator", User("x", &DocSearchCriteria::role_creator), kAlways | kPrivate},
        {"locked by", User("x", &DocSearchCriteria::role_locked_by), kAlways | kPrivate | 0x4},
        {"notes", Text("x", [](DocSearchCriteria& c) { c.in_notes = true; }), kAlways | kPrivate | 0x200},
        {"tasks", Text("x", [](DocSearchCriteria& c) { c.in_tasks = true; }), kAlways | kPrivate | 0x200},
        {"version descriptions", Text("x", [](DocSearchCriteria& c) { c.in_version_descriptions = true; }),
         kAlways | kPrivate | 0x2000 | 0x10000},
        // The content alone decides: only the version summaries come
        // before it, and nothing after it (the ten documents' content does
        // not hold the term).
        {"content", Text("x", [](DocSearchCriteria& c) { c.in_content = true; }), kSummaries},
        {"content and name", Text("x", [](DocSearchCriteria& c) { c.in_content = c.in_name = true; }),
         kAlways | kPrivate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine;
        SearchDocuments documents(engine, TenDocuments());
        Search(engine, c.criteria);
        const std::vector<std::uint32_t> masks = documents.masks();
        ASSERT_EQ(masks.size(), 10u);
        for (const std::uint32_t mask : masks)
            EXPECT_EQ(mask, c.mask) << std::hex << mask;
    }
}

// Each case once with the engine searching contents in batches and once
// rebuilding each alone.
template <class Case, std::size_t N>
std::vector<std::pair<const Case&, bool>> WithAndWithoutBatches(const Case (&cases)[N])
{
    std::vector<std::pair<const Case&, bool>> out;
    for (const Case& c : cases)
        for (const bool batched : {false, true})
            out.emplace_back(c, batched);
    return out;
}

const char* BatchTrace(bool batched)
{
    return batched ? "the contents searched in batches" : "each content rebuilt alone";
}

// The fake engine describing the documents, searching their contents in
// batches or rebuilding each alone.
struct ContentEngine
{
    ContentEngine(std::vector<SearchDocument> list, bool batched)
        : documents(Batched(engine, batched), std::move(list))
    {}

    static FakeEngine& Batched(FakeEngine& engine, bool batched)
    {
        engine.script.searches_content_in_batches = batched;
        return engine;
    }

    FakeEngine engine;
    SearchDocuments documents;
};

SearchDocument ContentDocument(std::int64_t id, const char* content)
{
    SearchDocument document;
    document.id = id;
    document.name = "Doc " + std::to_string(id);
    document.content = content;
    return document;
}

TEST(DocSearchWorkerTest, ContentIsRebuiltOnceForTheTermsLeft)
{
    SearchDocument both = ContentDocument(1, "Zebras Run in the park");
    SearchDocument downloading = ContentDocument(2, "zebras run");
    downloading.downloading = true;
    SearchDocument missing = ContentDocument(3, "zebras run");
    missing.not_downloaded = true;
    SearchDocument one_term = ContentDocument(4, "zebras only");
    SearchDocument no_version = ContentDocument(5, "zebras run");
    no_version.last_complete_version = 0;
    SearchDocument named = ContentDocument(6, "they run");
    named.name = "zebras.txt";
    named.last_complete_version = 3;
    FakeEngine engine;
    SearchDocuments documents(engine, {both, downloading, missing, one_term, no_version, named});

    const DocSearchResults results = Search(engine, Text("zebras run", [](DocSearchCriteria& c) {
                                                c.in_name = true;
                                                c.in_content = true;
                                            }));
    EXPECT_EQ(results.found_ids, (std::vector<std::int64_t>{6, 1}));
    // Only the content that is not stored here counts as skipped.
    EXPECT_EQ(results.skipped_not_downloaded, 1u);
    const auto rebuilds = documents.rebuilds();
    ASSERT_EQ(rebuilds.size(), 4u);
    // The name found one term: one stream for the other, of the newest complete version.
    EXPECT_EQ(rebuilds[0].id, 6);
    EXPECT_EQ(rebuilds[0].version, 3u);
    EXPECT_EQ(rebuilds[0].streams, 1u);
    for (std::size_t i = 1; i < rebuilds.size(); ++i) {
        EXPECT_EQ(rebuilds[i].streams, 2u);
        EXPECT_NE(rebuilds[i].id, 2);
        EXPECT_NE(rebuilds[i].id, 5);
    }
}

TEST(DocSearchWorkerTest, WhenTheContentDecidesOnlyWhatItFoundOrCouldNotSearchIsDecrypted)
{
    constexpr std::uint32_t kOutline = 0x1 | 0x2 | 0x4000;
    SearchDocument found = ContentDocument(1, "the Zebras ran");
    SearchDocument elsewhere = ContentDocument(2, "lions");
    SearchDocument hidden = ContentDocument(3, "zebras");
    hidden.marked_for_delete = true;
    SearchDocument unreadable = ContentDocument(4, "zebras");
    unreadable.header_unreadable = true;
    SearchDocument missing = ContentDocument(5, "zebras");
    missing.not_downloaded = true;
    SearchDocument missing_hidden = ContentDocument(6, "zebras");
    missing_hidden.not_downloaded = true;
    missing_hidden.marked_for_delete = true;
    SearchDocument missing_unreadable = ContentDocument(7, "zebras");
    missing_unreadable.not_downloaded = true;
    missing_unreadable.header_unreadable = true;
    SearchDocument too_old = ContentDocument(8, "zebras");
    std::vector<SearchDocument> list{found,          elsewhere,          hidden, unreadable, missing,
                                     missing_hidden, missing_unreadable, too_old};
    for (SearchDocument& document : list)
        document.modify_time = LocalTime(document.id == 8 ? kDay.addDays(-3) : kDay, QTime(12, 0));
    DocSearchCriteria since_the_day = Text("zebras", [](DocSearchCriteria& c) { c.in_content = true; });
    since_the_day.date_filter = since_the_day.date_is_last_modified = since_the_day.from_date_given = true;
    since_the_day.from_date = LocalTime(kDay.addDays(-1), QTime(0, 0));
    DocSearchCriteria with_deleted = since_the_day;
    with_deleted.include_marked_for_delete = true;
    DocSearchCriteria any_day = Text("zebras", [](DocSearchCriteria& c) { c.in_content = true; });
    // Without a filter on the outline, the fake's version summaries come first.
    constexpr std::uint32_t kSummaries = 0x4 | 0x4000;
    const std::vector<std::int64_t> all_but_old{7, 6, 5, 4, 3, 2, 1};
    const std::vector<std::int64_t> all{8, 7, 6, 5, 4, 3, 2, 1};

    const struct
    {
        const char* name;
        DocSearchCriteria criteria;
        std::vector<std::int64_t> found;
        std::uint64_t not_downloaded;
        // The masks of the fetches before and after the content.
        std::uint32_t outline;
        std::uint32_t whole;
        // The documents rebuilt; decrypted are those less the content elsewhere (2).
        std::vector<std::int64_t> rebuilt;
    } cases[] = {
        {"deleted ones left out", since_the_day, {1}, 1, kOutline, kOutline | 0x100 | 0x8000, all_but_old},
        {"deleted ones included", with_deleted, {3, 1}, 2, kOutline, kOutline | 0x100, all_but_old},
        {"any day", any_day, {8, 1}, 1, kSummaries, 0x1 | 0x2 | 0x4000 | 0x100 | 0x8000, all},
    };
    for (const auto& [c, batched] : WithAndWithoutBatches(cases)) {
        SCOPED_TRACE(std::string(c.name) + ", " + BatchTrace(batched));
        ContentEngine fake(list, batched);
        FakeEngine& engine = fake.engine;
        SearchDocuments& documents = fake.documents;
        LogCapture log;
        const DocSearchResults results = Search(engine, c.criteria);
        EXPECT_EQ(results.found_ids, c.found);
        // Only content not stored here of a document that counts at all.
        EXPECT_EQ(results.skipped_not_downloaded, c.not_downloaded);
        const auto masks = documents.masks();
        const auto ids = documents.fetched_ids();
        std::vector<std::int64_t> outlined;
        std::vector<std::int64_t> decrypted;
        for (std::size_t i = 0; i < masks.size(); ++i) {
            EXPECT_TRUE(masks[i] == c.outline || masks[i] == c.whole) << std::hex << masks[i];
            (masks[i] == c.outline ? outlined : decrypted).push_back(ids[i]);
        }
        EXPECT_EQ(outlined, all);
        // Neither the content elsewhere nor a document the date left out.
        std::vector<std::int64_t> expected_decrypted = c.rebuilt;
        std::erase(expected_decrypted, 2);
        EXPECT_EQ(decrypted, expected_decrypted);
        // The filters that need nothing decrypted still keep a document from its rebuild.
        std::vector<std::int64_t> rebuilt;
        for (const auto& rebuild : documents.rebuilds())
            rebuilt.push_back(rebuild.id);
        EXPECT_EQ(rebuilt, c.rebuilt);
        const auto messages = log.messages();
        for (const char* line : {"doc_search_thread: document 4 skipped, its header did not read",
                                 "doc_search_thread: document 7 skipped, its header did not read"})
            EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
    }
}

TEST(DocSearchWorkerTest, ContentWhoseTransferWasQueuedAfterTheFetchIsNotSearchedAndTheSearchGoesOn)
{
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(BatchTrace(batched));
        SearchDocument queued = ContentDocument(1, "zebras");
        queued.transfer_queued_before_rebuild = true;
        SearchDocument found = ContentDocument(2, "zebras");
        ContentEngine fake({found, queued}, batched);
        FakeEngine& engine = fake.engine;
        SearchDocuments& documents = fake.documents;

        const DocSearchResults results =
            Search(engine, Text("zebras", [](DocSearchCriteria& c) { c.in_content = true; }));
        EXPECT_EQ(results.found_ids, std::vector<std::int64_t>{2});
        // As content already on its way: not searched, not counted as missing.
        EXPECT_EQ(results.skipped_not_downloaded, 0u);
        EXPECT_EQ(documents.rebuilds().size(), 2u);
    }
}

TEST(DocSearchWorkerTest, AStopDuringABatchOfContentsCountsEveryDocumentNotReached)
{
    // More documents than one batch holds; every seventh holds the term.
    std::vector<SearchDocument> list;
    for (std::int64_t id = 1; id <= 150; ++id)
        list.push_back(ContentDocument(id, id % 7 == 0 ? "a zebra" : "a lion"));
    const struct
    {
        const char* name;
        // The document before whose content the stop comes (0: none).
        std::int64_t stop_before;
        std::vector<std::int64_t> found;
        // A rebuild the stop cuts short examined its document; a batch
        // leaves the documents it did not reach.
        std::uint64_t skipped_alone;
        std::uint64_t skipped_batched;
    } cases[] = {
        {"no stop",
         0,
         {147, 140, 133, 126, 119, 112, 105, 98, 91, 84, 77, 70, 63, 56, 49, 42, 35, 28, 21, 14, 7},
         0,
         0},
        // The 100th document, in the second batch.
        {"a stop in the second batch",
         51,
         {147, 140, 133, 126, 119, 112, 105, 98, 91, 84, 77, 70, 63, 56},
         50,
         51},
    };
    for (const auto& [c, batched] : WithAndWithoutBatches(cases)) {
        SCOPED_TRACE(std::string(c.name) + ", " + BatchTrace(batched));
        ContentEngine fake(list, batched);
        std::atomic<bool> stop{false};
        const auto stop_at = [&, stop_before = c.stop_before](std::int64_t id) {
            if (id == stop_before)
                stop = true;
        };
        fake.engine.script.before_content_search = stop_at;
        fake.documents.before_rebuild = stop_at;
        DocSearchWorker worker(fake.engine, Text("zebra", [](DocSearchCriteria& d) { d.in_content = true; }),
                               "alice");
        CountingProgress progress;
        DocSearchResults results;
        worker.Run(stop, progress, results);
        EXPECT_EQ(results.found_ids, c.found);
        EXPECT_EQ(results.skipped_by_stop, batched ? c.skipped_batched : c.skipped_alone);
    }
}

TEST(DocSearchWorkerTest, StopCountsTheDocumentsNotExamined)
{
    FakeEngine engine;
    SearchDocuments documents(engine, TenDocuments());
    DocSearchWorker worker(engine, Text("*", [](DocSearchCriteria& c) { c.in_name = true; }), "alice");
    std::atomic<bool> stop{false};
    int fetched = 0;
    documents.on_fetch = [&](std::int64_t) {
        if (++fetched == 3)
            stop = true;
    };
    CountingProgress progress;
    DocSearchResults results;
    worker.Run(stop, progress, results);
    EXPECT_EQ(results.skipped_by_stop, 7u);
    EXPECT_EQ(results.found_ids, (std::vector<std::int64_t>{10, 9, 8}));
    EXPECT_EQ(progress.examined_, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(progress.count_, 10u);
}

TEST(DocSearchWorkerTest, ADocumentWhosePartsDidNotDecryptIsSkippedAndLogged)
{
    std::vector<SearchDocument> list = TenDocuments();
    list[5].header_unreadable = true;
    FakeEngine engine;
    SearchDocuments documents(engine, list);
    LogCapture log;
    const DocSearchResults results =
        Search(engine, Text("report", [](DocSearchCriteria& c) { c.in_name = true; }));
    EXPECT_EQ(results.found_ids, (std::vector<std::int64_t>{10, 9, 8, 7}));
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "doc_search_thread: document 6 skipped, its header did not read"),
              messages.end());
}

TEST(DocSearchTermsTest, WildCardsAreBlanksAndQuotesKeepPhrases)
{
    using vc::documents::search::SearchTerms;
    const struct
    {
        const char* text;
        bool case_sensitive;
        std::vector<std::string> terms;
    } cases[] = {
        {"*", false, {}},
        {" ?* ,; ", false, {}},
        {"Bud*et", false, {"bud", "et"}},
        {"\"Annual Report\" draft", false, {"annual report", "draft"}},
        {"Annual Report", true, {"Annual", "Report"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchTerms(c.text, c.case_sensitive), c.terms) << c.text;
}

} // namespace
} // namespace vc::test::doc_search
