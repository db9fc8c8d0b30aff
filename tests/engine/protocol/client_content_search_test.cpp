// Searching many versions' contents at once: each outcome, the terms found
// as a rebuild into search outputs finds them, damaged bytes refused, a
// cancel, and a transfer queued before the search.
#include "client_download_support.h"
#include "support/log_capture.h"
#include "support/sample_content.h"

#include <algorithm>

namespace client_content_search_test {

namespace {

using namespace vc::test;
using front::Event;
using outcome = vellumcrest_content_search_item::outcome;

// Searches the contents of several stored versions in one call and checks the outcome reported for
// each. The fixture builds five documents with their versions, logs in with them and plays the
// office while the client downloads all but kMissing, with one byte of kDamaged changed on the
// way. A test then describes versions and expected outcomes in a table, which search() turns into
// items for search_versions_content and expect_outcomes compares entry by entry. The order in
// SetUp matters: the downloads need the version ids and protected bytes that making the versions
// fills in.
constexpr std::uint64_t kEdited = 7; // a full version, then a delta
constexpr std::uint64_t kWhole = 8;  // one full version holding both terms
constexpr std::uint64_t kLarge = 9;  // larger than a rebuild chunk
constexpr std::uint64_t kDamaged = 10;
constexpr std::uint64_t kMissing = 11; // never downloaded

// Splices the words in at offset length / 2, at byte 1500 for a length of 3000, so the result is
// longer than the text by the size of the words.
ByteVector with_words(std::size_t length, std::uint32_t seed, const std::string& words)
{
    ByteVector text = text_like(length, seed);
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(length / 2), words.begin(), words.end());
    return text;
}

// One row of a table: version_index counts into the document's version_ids, with 0 for the first
// version. The two flags matter only where the result is searched.
struct expected
{
    const char* name;
    std::uint64_t id;
    std::size_t version_index;
    outcome result;
    bool zebra;
    bool okapi;
};

// texts holds the plain contents, while protected_bytes and version_ids start empty and are filled
// in SetUp. Index 0 in each of them belongs to the first version.
struct stored_document
{
    std::uint64_t id;
    std::vector<ByteVector> texts;
    std::vector<ByteVector> protected_bytes;
    std::vector<std::uint32_t> version_ids;
};

class ClientContentSearch : public ClientDownloads
{
protected:
    void SetUp() override
    {
        ClientDownloads::SetUp();
        // Small enough that the 400000 bytes of kLarge exceed one chunk, while the texts of about
        // 3000 bytes fit into it.
        g_reconstruction_chunk = 16 * kKiB;
        ByteVector first = with_words(3000, 1, " a zebra ");
        // The second version is the first with okapi appended. The first version therefore holds
        // only zebra and the second holds both terms.
        ByteVector second = first;
        const std::string added = " an okapi ";
        second.insert(second.end(), added.begin(), added.end());
        documents_ = {
            {kEdited, {first, second}, {}, {}},
            {kWhole, {with_words(3000, 2, " ZEBRA and Okapi ")}, {}, {}},
            {kLarge, {with_words(400000, 3, " zebra okapi ")}, {}, {}},
            {kDamaged, {with_words(3000, 4, " zebra okapi ")}, {}, {}},
            {kMissing, {with_words(3000, 5, " zebra okapi ")}, {}, {}},
        };
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        // A non-const reference, since the protected bytes and the version ids have to end up in
        // documents_ itself for the downloads.
        for (stored_document& document : documents_) {
            auto object = make_office_object(keys_.crypto, *alice_, users_, {}, document.id,
                                             3000 + document.id, "document");
            auto with_versions = with_office_versions(keys_.crypto, *alice_, users_, *object, document.texts,
                                                      true, document.protected_bytes);
            for (const auto& version : with_versions->versions())
                document.version_ids.push_back(version->get_version_id());
            objects.push_back(std::move(with_versions));
        }
        login_with(std::move(objects));
        for (const stored_document& document : documents_)
            if (document.id != kMissing)
                download(document, document.id == kDamaged);
    }

    // The id must be that of a document in documents_, because the result of the lookup is
    // dereferenced without a check.
    const stored_document& document(std::uint64_t id) const
    {
        return *std::find_if(documents_.begin(), documents_.end(),
                             [id](const stored_document& d) { return d.id == id; });
    }

    // Downloads every version of the document; damaged: one byte of the
    // first version arrives changed.
    void download(const stored_document& document, bool damaged)
    {
        // A copy, so the changed byte exists only in what the office sends and documents_ keeps
        // the original.
        std::vector<ByteVector> served = document.protected_bytes;
        if (damaged)
            served[0][20] ^= 0x40;
        std::int32_t id = -1;
        ASSERT_TRUE(client_.request_download_object_versions(static_cast<std::int64_t>(document.id), id));
        // The limit turns a download that never ends into a test failure instead of an endless
        // loop. Each pass answers one request, and the event 0x1d for this id ends the loop.
        for (int answered = 0; answered < 100; ++answered) {
            auto request = office_->receive<msg_cr_download_object_version_chunks>();
            ASSERT_NE(request, nullptr);
            const ByteVector bytes =
                download_pieces(served, document.version_ids.front(), request->version_ids, request->offsets,
                                request->lengths);
            msg_sr_download_object_version_chunks answer;
            answer.success = true;
            // Repeats the id of the request being answered.
            answer.request_id = request->request_id;
            answer.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
            ASSERT_TRUE(office_->send(answer));
            // The answer is stored, then the next request goes out or the
            // download ends, in one step of the client under its lock: its
            // progress event comes first, and a query waits for the rest.
            ASSERT_TRUE(wait_for_progress(id, static_cast<std::size_t>(answered) + 1));
            (void)is_synchronizing(static_cast<std::int64_t>(document.id));
            for (const Event& e : download_events())
                if (e.code == 0x1d && e.a == id)
                    return;
        }
        FAIL() << "the download of " << document.id << " never finishes";
    }

    // Polls up to 1000 times with 5 ms between, so it gives up after roughly five seconds. The
    // count covers all progress events of the request so far, which is why the caller passes the
    // number of answers sent and not 1.
    bool wait_for_progress(std::int32_t request_id, std::size_t count)
    {
        for (int i = 0; i < 1000; ++i) {
            const auto events = download_events();
            const auto seen = std::count_if(events.begin(), events.end(), [request_id](const Event& e) {
                return e.code == 0x1f && e.a == request_id;
            });
            if (static_cast<std::size_t>(seen) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The items of the table's versions, searched.
    std::vector<vellumcrest_content_search_item>
    search(const std::vector<expected>& table, bool case_sensitive, const std::atomic<bool>* cancel = nullptr)
    {
        // Items stand in the order of the table, which lets expect_outcomes pair them by index.
        std::vector<vellumcrest_content_search_item> items(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            items[i].object_id = static_cast<std::int64_t>(table[i].id);
            items[i].version_id = document(table[i].id).version_ids.at(table[i].version_index);
        }
        // The call is expected to return true in every test here, even for cancelled or damaged
        // versions; what went wrong with a version shows only in its own result.
        EXPECT_TRUE(client_.search_versions_content(items, terms_, case_sensitive, cancel));
        return items;
    }

    // The order matters: found[0] answers for zebra and found[1] for okapi.
    std::vector<std::string> terms_{"zebra", "okapi"};
    std::vector<stored_document> documents_;
};

void expect_outcomes(const std::vector<vellumcrest_content_search_item>& items,
                     const std::vector<expected>& table)
{
    // Fatal, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(items.size(), table.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(items[i].result, table[i].result);
        // For other outcomes the found flags are not read, so the false values in those rows are
        // placeholders.
        if (table[i].result == outcome::searched) {
            EXPECT_EQ(items[i].found[0], table[i].zebra);
            EXPECT_EQ(items[i].found[1], table[i].okapi);
        }
    }
}

TEST_F(ClientContentSearch, EachVersionAnswersWhatItHoldsOrWhyItWasNotSearched)
{
    const std::vector<expected> before_rebuild = {
        {"a full version", kEdited, 0, outcome::searched, true, false},
        {"a delta not yet rebuilt", kEdited, 1, outcome::rebuild_alone, false, false},
        {"the case of the content does not matter", kWhole, 0, outcome::searched, true, true},
        {"larger than a rebuild chunk", kLarge, 0, outcome::rebuild_alone, false, false},
        {"damaged bytes", kDamaged, 0, outcome::not_searched, false, false},
        {"not downloaded", kMissing, 0, outcome::download_needed, false, false},
    };
    // Must exist before the search, as the reason for the damaged version is looked up in what it
    // captures.
    LogCapture log;
    expect_outcomes(search(before_rebuild, false), before_rebuild);
    const auto messages = log.messages();
    // The item says only not_searched; that the HMAC check refused the bytes can be seen in the
    // log alone.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        return line.find("invalid HMAC") != std::string::npos;
    }));

    // The rebuild leaves its cache, which the next search reads in one pass.
    bool download_needed = false;
    // Rebuilds the delta of kEdited, the version that was reported as rebuild_alone above. The
    // written output is not looked at, only the effect on the next search.
    ASSERT_TRUE(client_.reconstruct_version(
        static_cast<std::int64_t>(kEdited), document(kEdited).version_ids[1], false,
        std::make_unique<OutputStreamArray>(), nullptr, 0, nullptr, download_needed));
    // The same version now answers in full: zebra comes from the first version's text and okapi
    // from the addition.
    const std::vector<expected> cached = {{"a cached rebuild", kEdited, 1, outcome::searched, true, true}};
    expect_outcomes(search(cached, false), cached);

    // With the case counting, only the terms as written are found.
    const std::vector<expected> exact = {{"the case counts", kWhole, 0, outcome::searched, false, false}};
    expect_outcomes(search(exact, true), exact);
}

TEST_F(ClientContentSearch, ACancelOrAQueuedTransferLeavesTheVersionsUnsearched)
{
    const std::vector<expected> cancelled = {{"cancelled", kEdited, 0, outcome::not_reached, false, false},
                                             {"cancelled", kWhole, 0, outcome::not_reached, false, false}};
    // Set before the call, so the search stops before its first item and both versions stay at
    // not_reached, although the other test finds them searchable.
    const std::atomic<bool> cancel{true};
    expect_outcomes(search(cancelled, false, &cancel), cancelled);

    // A download queued before the search, as a rebuild of its own refuses.
    std::int32_t id = -1;
    // The office does not answer this request, so the transfer is still waiting when the search
    // starts.
    ASSERT_TRUE(client_.request_download_object_versions(static_cast<std::int64_t>(kMissing), id));
    // Without the queued transfer kMissing answers download_needed, as in the test above. The
    // second row shows that one unsearched version does not stop the rest.
    const std::vector<expected> queued = {
        {"a transfer queued", kMissing, 0, outcome::not_searched, false, false},
        {"the search goes on", kWhole, 0, outcome::searched, true, true}};
    expect_outcomes(search(queued, false), queued);
}

} // namespace

} // namespace client_content_search_test
