// Another user's clear text on its way through search, the RTF writer, the
// stored chat log, the message archive and the quoting of an answer: no
// block that held it is freed without being zeroed first.
#include "freed_block_scan.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/chat/state/stored_chat_log.h"
#include "ui/components/rtf/rtf_writer.h"
#include "ui/documents/model/wiped_text.h"
#include "ui/documents/search/doc_search_documents.h"
#include "ui/documents/search/doc_search_text.h"
#include "ui/documents/search/doc_search_worker.h"
#include "ui/messages/controller/message_archive_rtf.h"
#include "ui/messages/controller/quote_text.h"
#include "ui/messages/controller/reply_text.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/search/msg_search_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace {

// Lower case, so that a case-folded copy holds it too.
constexpr char kMarker[] = "quietorchidledger";

// The marker among other words, long enough to live on the heap and to make
// a growing buffer move more than once.
std::string OtherUsersText(int repeats, std::string_view between = " and ")
{
    // Growing this string frees blocks that hold the marker, so the tests call it before their
    // scan starts. With the default separator each repeat has 17 + 5 = 22 characters.
    std::string text;
    for (int i = 0; i < repeats; ++i)
        text.append(kMarker).append(between);
    return text;
}

TEST(OtherUsersTextFreed, TheDocumentSearchComparesAFieldWithoutCopyingIt)
{
    const std::string field = "Minutes: " + OtherUsersText(64);
    for (const bool case_sensitive : {false, true}) {
        // "orchid" is part of the marker and in lower case, so it is found with and without case
        // and removed; "absent" stays.
        std::vector<std::string> terms{"absent", "orchid"};
        std::size_t holding = 0;
        {
            // The scan covers the call alone. The count is read while the scan is alive, and the
            // checks run after it has ended, so their own allocations do not matter.
            const FreedBlockScan scan(kMarker);
            vc::documents::search::RemoveFoundTerms(field, case_sensitive, terms);
            holding = scan.blocks_holding_marker();
        }
        EXPECT_EQ(holding, 0u) << "case-sensitive " << case_sensitive;
        EXPECT_EQ(terms, std::vector<std::string>{"absent"}) << "case-sensitive " << case_sensitive;
    }
}

TEST(OtherUsersTextFreed, TheMessageSearchComparesNamesSubjectAndBodyWithoutCopies)
{
    using Info = vellumcrest_object_info;
    // Four repeats of 18 characters make 72, too long for the space inside a string object, so a
    // copy of the name would take a heap block.
    const std::string long_name = OtherUsersText(4, "-");
    Info info;
    info.presence_flags = Info::kHeaderObject | Info::kMetadataObject | Info::kCreation;
    auto header = std::make_unique<VellumcrestMessage>();
    header->Sender = long_name;
    header->Recipients.emplace_back(long_name);
    header->Subject = OtherUsersText(8);
    info.header_object = std::move(header);
    auto metadata = std::make_unique<VellumcrestMessageMetadata>();
    metadata->Text = OtherUsersText(256);
    info.metadata_object = std::move(metadata);

    vc::messages::MessageSearchCriteria criteria;
    criteria.current_user = "alice";
    criteria.include_received = true;
    criteria.include_marked_for_delete = true;
    criteria.sender_filter = true;
    // The names are asked for in a different case from the marker, so a match needs a comparison
    // that ignores case, the place where a folded copy could arise. Both filters fit the message,
    // so neither is a reason to refuse it.
    criteria.sender = "ORCHID";
    criteria.recipient_filter = true;
    criteria.recipient = "Ledger";
    criteria.text_filter = true;
    criteria.in_subject = true;
    criteria.in_body = true;
    // The first word is in the marker and the second is nowhere, so subject and body have to be
    // searched to the end before the answer can be no.
    criteria.text = "Quiet absent";
    // Built outside the scan: what the matcher prepares from the criteria is not measured, just
    // the matching.
    const vc::messages::search::MsgSearchMatcher matcher(criteria);
    std::size_t holding = 0;
    // Starts as true, so the false expected below can only come from Matches.
    bool matches = true;
    {
        const FreedBlockScan scan(kMarker);
        matches = matcher.Matches(info);
        holding = scan.blocks_holding_marker();
    }
    EXPECT_EQ(holding, 0u);
    EXPECT_FALSE(matches) << "\"absent\" is in neither the subject nor the body";
}

// Each line is a bold name and a plain run of three repeats, 66 characters. At 200 lines that is
// 13200 characters of text, enough to make an output buffer grow many times.
RtfDocument ChatTranscript(int lines)
{
    RtfDocument document;
    document.default_font = "Sans";
    for (int i = 0; i < lines; ++i) {
        RtfParagraph paragraph;
        paragraph.runs.push_back({"bob: ", {.bold = true}});
        paragraph.runs.push_back({OtherUsersText(3), {}});
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

TEST(OtherUsersTextFreed, WritingRtfZeroesEveryBlockTheTextOutgrew)
{
    const RtfDocument document = ChatTranscript(200);
    std::string written;
    std::size_t holding = 0;
    std::size_t freed = 0;
    {
        const FreedBlockScan scan(kMarker);
        // The result lives outside the scan, so its final block is not among those counted; the
        // blocks outgrown on the way to it are.
        written = WriteRtf(document);
        holding = scan.blocks_holding_marker();
        freed = scan.blocks_freed();
    }
    // The count is already taken, so this wipe cannot hide a block that was freed unwiped during
    // the call.
    WipePlainText(written);
    EXPECT_EQ(holding, 0u) << "of " << freed << " blocks freed";
}

TEST(OtherUsersTextFreed, CuttingAStoredChatLogZeroesWhatItReadAndWrote)
{
    // The transcript and the temporary document are made and freed before the scan starts, so
    // their blocks do not count.
    std::string log = WriteRtf(ChatTranscript(200));
    std::size_t holding = 0;
    StoredChatLog stored;
    {
        const FreedBlockScan scan(kMarker);
        // Half the size of the log forces a cut and still leaves room for some lines, which the
        // checks on cut and kept_lines confirm.
        stored = MakeStoredChatLog(log, log.size() / 2);
        holding = scan.blocks_holding_marker();
    }
    WipePlainText(log);
    EXPECT_TRUE(stored.cut);
    EXPECT_GT(stored.kept_lines, 0u);
    EXPECT_EQ(holding, 0u);
}

TEST(OtherUsersTextFreed, AnArchiveBlockZeroesEveryCopyOfTheMessageAndNames)
{
    // The marker is put into the names, the subject, the flag text and the body alike, so a copy
    // left behind from any of these fields is counted.
    vc::messages::ArchiveBlock block;
    block.sender_full_name = OtherUsersText(2);
    block.sender = OtherUsersText(1, "-bob");
    block.sent = "Monday, 1 June 2026, 09:30";
    block.recipients = OtherUsersText(2) + " (" + OtherUsersText(1, "-alice") + ")";
    block.subject = OtherUsersText(4);
    block.flag = 2;
    block.flag_text = OtherUsersText(2);
    // Line breaks, braces and characters beyond ASCII all grow the text.
    block.text = OtherUsersText(300, "\r\n{caf\xC3\xA9}\n");
    std::string bytes;
    std::size_t holding = 0;
    {
        const FreedBlockScan scan(kMarker);
        bytes = vc::messages::FormatArchiveBlock(block);
        holding = scan.blocks_holding_marker();
    }
    // Shows that the text did reach the result; a formatter that dropped it would leave no copies
    // either and pass for the wrong reason.
    EXPECT_NE(bytes.find(kMarker), std::string::npos);
    WipePlainText(bytes);
    EXPECT_EQ(holding, 0u);
}

// A reply or forward quotes another user's body; the quote grows
// line by line and every block it outgrows holds the body.
TEST(OtherUsersTextFreed, QuotingABodyForAReplyZeroesEveryBlockItOutgrew)
{
    // 300 repeats of 22 characters make 6600, so the quote cannot be built in a small buffer.
    const std::string body = OtherUsersText(300);
    std::string quoted;
    std::size_t holding = 0;
    std::size_t freed = 0;
    {
        const FreedBlockScan scan(kMarker);
        quoted = vc::messages::QuoteText(body, "> ", 70);
        holding = scan.blocks_holding_marker();
        freed = scan.blocks_freed();
    }
    // Quoting puts prefixes into the text but must leave the marker in one piece somewhere, or the
    // count of zero would say nothing.
    EXPECT_NE(quoted.find(kMarker), std::string::npos);
    WipePlainText(quoted);
    EXPECT_EQ(holding, 0u) << "of " << freed << " blocks freed";
}

// A reply or forward shows the original subject and body below its own
// text, quoted or as they stand; every block the answer outgrows held them.
TEST(OtherUsersTextFreed, AnAnswerZeroesEveryBlockItOutgrewWithOrWithoutQuoting)
{
    const std::string subject = OtherUsersText(4);
    // The line break as separator puts each marker on a line of its own.
    const std::string body = OtherUsersText(300, "\n");
    const vc::messages::AnswerQuoting quoting{"> ", 70};
    // A null pointer asks for the body as it stands. The cast is needed because all elements of a
    // braced list in a range-for must have one type, and a bare nullptr has its own.
    for (const vc::messages::AnswerQuoting* quoted :
         {&quoting, static_cast<const vc::messages::AnswerQuoting*>(nullptr)}) {
        SCOPED_TRACE(quoted != nullptr ? "quoted" : "as it stands");
        std::string answer;
        std::size_t holding = 0;
        {
            const FreedBlockScan scan(kMarker);
            answer = vc::messages::AnswerText("Bob Brown (bob)", "Monday, 1 June 2026, 09:30",
                                              "Alice Archer (alice)", subject, body, quoted);
            holding = scan.blocks_holding_marker();
        }
        EXPECT_NE(answer.find(kMarker), std::string::npos);
        WipePlainText(answer);
        EXPECT_EQ(holding, 0u);
    }
}

// The worker needs an object to report its progress to; this one ignores the reports and allocates
// nothing, so it adds no freed blocks to the scan.
class NoProgress : public vc::shell::SearchProgress
{
public:
    void ItemReached(std::size_t, std::size_t) override {}
    void MatchesSoFar(std::size_t) override {}
};

// The document search compares a description and a status where they lie:
// a plain copy, or a case-folded one, is another user's text freed without
// being zeroed.
TEST(OtherUsersTextFreed, TheDocumentSearchLeavesNoCopyOfADescriptionOrStatus)
{
    using vc::test::doc_search::SearchDocument;
    using vc::test::doc_search::SearchDocuments;
    SearchDocument document;
    document.id = 7;
    document.name = "Name";
    document.description = OtherUsersText(8);
    document.status = OtherUsersText(2);
    // Each of the first two cases switches on one field that holds the marker. The last switches
    // on neither, and so shows that running the search frees no such text by itself.
    const struct
    {
        const char* what;
        bool in_description;
        bool status_filter;
    } cases[] = {
        {"the description searched", true, false},
        {"the status compared", false, true},
        {"control: neither (holds without a fix)", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine engine;
        // Engine and documents are made anew for each case and before the scan, so the copies of
        // the document made here are not counted.
        SearchDocuments documents(engine, {document});
        vc::documents::DocSearchCriteria criteria;
        criteria.text_filter = true;
        // Found in neither name nor description, so the text filter has to read each field it is
        // given to the end.
        criteria.text = "Absent";
        criteria.in_name = true;
        criteria.in_description = c.in_description;
        criteria.status_filter = c.status_filter;
        // Upper case against the lower-case marker: the status matches only if case is ignored.
        criteria.status = "ORCHID";
        std::size_t holding = 0;
        {
            const FreedBlockScan scan(kMarker);
            vc::documents::search::DocSearchWorker worker(engine, criteria, "alice");
            std::atomic<bool> stop{false};
            NoProgress progress;
            vc::documents::search::DocSearchResults results;
            worker.Run(stop, progress, results);
            // Read before the results, the worker and the scan are destroyed, so the count covers
            // building the worker and its run, not their destructors.
            holding = scan.blocks_holding_marker();
        }
        EXPECT_EQ(holding, 0u);
    }
}

} // namespace
} // namespace vc::test
