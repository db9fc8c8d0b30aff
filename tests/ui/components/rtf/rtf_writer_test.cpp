// The RTF writer paragraph by paragraph: after each paragraph it gives the
// bytes WriteRtf gives for the paragraphs so far, whatever formats, fonts and
// texts they hold and however often its written text has to grow.
#include "ui/components/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RtfDocument EveryFormat()
{
    RtfDocument document;
    document.default_font = "Arial";
    RtfCharacterFormat every;
    every.bold = every.italic = every.underline = every.strike = true;
    every.half_points = 21;
    every.font = "Georgia";
    every.color = RtfColor{1, 2, 3};
    every.highlight = RtfColor{4, 5, 6};
    RtfCharacterFormat default_by_name;
    default_by_name.font = "Arial";
    default_by_name.color = RtfColor{1, 2, 3};
    document.paragraphs.push_back({RtfParagraphFormat{RtfAlignment::Right, -100, 200, 300, 400, 500},
                                   {{"every format", every}, {"\t\u2028\u00e9\u0153\U00010348", {}}}});
    document.paragraphs.push_back({});
    document.paragraphs.push_back(
        {RtfParagraphFormat{}, {{"named default", default_by_name}, {"{}\\", every}}});
    document.paragraphs.push_back({RtfParagraphFormat{}, {{"", every}, {"after an empty run", {}}}});
    return document;
}

// Stray bytes and code points that become the longest escapes, many times
// over, so that the written text grows while paragraphs come.
RtfDocument LongEscapes()
{
    RtfDocument document;
    RtfCharacterFormat grey;
    grey.color = RtfColor{128, 128, 128};
    std::string stray(3000, '\xff');
    std::string beyond;
    for (int i = 0; i < 500; ++i)
        beyond += "\U0001F600\uFFFF";
    for (int i = 0; i < 40; ++i) {
        RtfParagraph paragraph;
        paragraph.format.left_indent = i % 2 == 0 ? 150 : 0;
        paragraph.runs.push_back({i % 3 == 0 ? stray : beyond, i % 2 == 0 ? grey : RtfCharacterFormat{}});
        paragraph.runs.push_back({"line " + std::to_string(i), {}});
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

TEST(RtfWriter, GivesWriteRtfsBytesAfterEachParagraph)
{
    const std::vector<RtfDocument> documents = {RtfDocument{}, EveryFormat(), LongEscapes()};
    for (const RtfDocument& document : documents) {
        RtfWriter writer(document.default_font);
        RtfDocument so_far;
        so_far.default_font = document.default_font;
        EXPECT_EQ(writer.Document(), WriteRtf(so_far));
        for (const RtfParagraph& paragraph : document.paragraphs) {
            writer.AddParagraph(paragraph);
            so_far.paragraphs.push_back(paragraph);
            ASSERT_EQ(writer.Document(), WriteRtf(so_far)) << so_far.paragraphs.size();
        }
    }
}

TEST(RtfWriter, ANewDefaultFontHoldsForTheParagraphsAlreadyWritten)
{
    RtfDocument document;
    document.paragraphs.push_back({RtfParagraphFormat{}, {{"before", {}}}});
    RtfWriter writer("Arial");
    writer.AddParagraph(document.paragraphs.front());
    writer.SetDefaultFont("Georgia");
    document.paragraphs.push_back({RtfParagraphFormat{}, {{"after", {}}}});
    writer.AddParagraph(document.paragraphs.back());
    document.default_font = "Georgia";
    EXPECT_EQ(writer.Document(), WriteRtf(document));
}

} // namespace
