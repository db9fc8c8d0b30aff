// The stored form of the user's options against known bytes
// (tests/data/vectors/user_options.vec): each case reads through the
// front-end object builder to the options its name stands for and writes back
// to the very same bytes. Every item in use is changed in one case, so an
// item out of place or a wrong encoding changes the file.
//
// With VC_WRITE_VECTORS=1 the file is made again from the same options.
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr const char* kVectorFile = "user_options.vec";

COptions EveryItemChanged()
{
    COptions o;
    using S = COptions::StoredItems;
    o.SetItem(&S::recent_documents, 1000u);
    o.SetItem(&S::new_document_folder, 1u);
    o.SetItem(&S::idle_minutes, 45u);
    o.SetItem(&S::carried_number, 7u);
    o.SetItem(&S::delete_source_after_import, true);
    o.SetItem(&S::document_double_click, 0u);
    o.SetItem(&S::automatic_work_files, 3u);
    o.SetItem(&S::automatic_download, false);
    o.SetItem(&S::automatic_download_limit, 1024u * 1024u);
    o.SetItem(&S::message_double_click, 2u);
    o.SetReplyPrefix("| ");
    o.SetForwardPrefix(">> ");
    o.SetItem(&S::quote_line_length, 72u);
    o.SetItem(&S::idle_lockout, false);
    for (std::size_t i = 0; i < kWarningShowFlagCount; i += 2)
        o.SetShowWarning(static_cast<WarningShowFlag>(i), false);
    o.SetItem(&S::show_check_in_options, false);
    o.SetItem(&S::confirm_document_deletion, false);
    o.SetItem(&S::trusted_types_only, false);
    o.SetItem(&S::mark_read_in_preview, false);
    o.SetItem(&S::prefix_reply_lines, false);
    o.SetItem(&S::prefix_forward_lines, true);
    o.SetItem(&S::confirm_message_deletion, false);
    o.SetItem(&S::complete_recipient_names, false);
    o.SetItem(&S::carried_flag, false);
    o.SetItem(&S::new_document_balloons, 0u);
    o.SetItem(&S::modified_document_balloons, 2u);
    o.SetItem(&S::new_message_balloons, 0u);
    o.SetItem(&S::user_online_balloons, 2u);
    o.SetItem(&S::spell_check_messages, false);
    o.SetItem(&S::show_filter_counts, false);
    o.SetHiddenFilters({204, 107, 1100});
    o.SetItem(&S::carried_texts, std::vector<std::string>{"kept", ""});
    o.AddTrustedExtension("Dwg");
    o.SetItem(&S::upload_chunk_kb, 512u);
    o.SetItem(&S::delta_candidate, 0.25);
    o.SetItem(&S::delta_window_kb, 64u);
    o.SetItem(&S::delta_windows, 3u);
    o.SetItem(&S::delta_key_size, 8u);
    o.SetItem(&S::upload_memory_mb, 32u);
    o.SetItem(&S::download_chunk_kb, 1024u);
    o.SetItem(&S::reconstruction_chunk_kb, 16u);
    o.SetItem(&S::reconstruction_memory_mb, 64u);
    o.SetItem(&S::new_chat_balloons, 2u);
    o.SetItem(&S::spell_check_chat, false);
    return o;
}

std::map<std::string, COptions> NamedOptions()
{
    return {{"fresh", COptions()}, {"every item changed", EveryItemChanged()}};
}

void WriteVectors()
{
    vc::test::VectorWriter writer(
        "The user's options as stored: `stored` is one envelope holding the options "
        "named by `name`.\nMade by user_options_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (auto& [name, options] : NamedOptions())
        writer.begin_case(name).bytes("stored", vc::test::write_front_end_object(options));
    writer.save(vc::test::vector_file(kVectorFile));
}

TEST(UserOptionsVectors, EachCaseReadsToItsOptionsAndWritesBackTheSameBytes)
{
    if (vc::test::writing_vectors())
        WriteVectors();
    auto named = NamedOptions();
    // The changed options really differ from the fresh ones in every stored item
    // but the ones a reader cannot tell apart.
    EXPECT_NE(named.at("fresh").Items(), named.at("every item changed").Items());
    for (const vc::test::VectorCase& c : vc::test::read_vector_cases(kVectorFile, {"name", "stored"})) {
        const auto expected = named.find(c.text("name"));
        ASSERT_NE(expected, named.end()) << c.label();
        const auto read = vc::test::read_front_end_object<COptions>(c.bytes("stored"));
        ASSERT_TRUE(read) << c.label();
        EXPECT_EQ(read->Items(), expected->second.Items()) << c.label();
        EXPECT_FALSE(read->IsChanged()) << c.label();
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*read)),
                  vc::test::to_hex(c.bytes("stored")))
            << c.label();
    }
}

} // namespace
