/*
 * Takes wiped texts and number lists through a serializer that handles plain types. For texts,
 * writing fills a plain copy first, while reading lets the serializer fill the copy and then
 * replaces the wiped text from it. The copies live in PlainCopies, whose destructor zeroes them on
 * return and on an exception alike.
 */
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

namespace {

// Zeroes plain copies made for the serializer, whatever way the call ends.
class PlainCopies
{
public:
    PlainCopies() = default;
    PlainCopies(const PlainCopies&) = delete;
    PlainCopies& operator=(const PlainCopies&) = delete;
    ~PlainCopies()
    {
        WipePlainText(text);
        for (std::string& each : texts)
            WipePlainText(each);
        WipeValues(numbers);
    }

    std::string text;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> numbers;
};

} // namespace

std::vector<std::string> PlainTexts(const WipedTextList& texts)
{
    std::vector<std::string> plain;
    // Without the reserve, growing would move the strings and could leave short texts, stored
    // inside the string objects, in the freed block.
    plain.reserve(texts.size());
    for (const WipedText& text : texts)
        plain.emplace_back(text.view());
    return plain;
}

WipedTextList WipedTexts(const std::vector<std::string>& texts)
{
    return WipedTextList(texts.begin(), texts.end());
}

void WipePlainText(std::string& text)
{
    // The capacity, not the size, is zeroed, as bytes of a longer earlier text may lie past the
    // end.
    vc::platform::secure_zero(text.data(), text.capacity());
    text.clear();
}

void BufferizeText(vellumcrest_serializer& serializer, WipedText& text)
{
    PlainCopies copies;
    if (serializer.is_writing())
        copies.text.assign(text.view());
    serializer.bufferize(copies.text);
    if (!serializer.is_writing())
        text.assign(copies.text);
}

void BufferizeTexts(vellumcrest_serializer& serializer, WipedTextList& texts)
{
    PlainCopies copies;
    if (serializer.is_writing())
        copies.texts = PlainTexts(texts);
    serializer.bufferize(copies.texts);
    if (!serializer.is_writing())
        texts = WipedTexts(copies.texts);
}

void BufferizeNumbers(vellumcrest_serializer& serializer, std::vector<std::uint32_t>& values)
{
    if (serializer.is_writing()) {
        serializer.bufferize(values);
        return;
    }
    PlainCopies copies;
    serializer.bufferize(copies.numbers);
    // The old numbers go only after the read has returned; the swap then hands their emptied block
    // to copies.
    WipeValues(values);
    values.swap(copies.numbers);
}
