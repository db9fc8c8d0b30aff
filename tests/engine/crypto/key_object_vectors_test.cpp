// Serialized key objects against known bytes (tests/data/vectors/key_objects.vec):
// each reads through the engine's object builder and writes back to the very
// same bytes; damaged ones are refused with the logged reason.
//
// With VC_WRITE_VECTORS=1 the file is made again from the objects of the fuzz
// corpus (fuzz/corpus/serialization): each is read and its written form kept.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_paths.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kVectorFile = "key_objects.vec";

// Reading and writing go through these two, so that a change of the
// serialization helpers touches only them.
std::unique_ptr<vellumcrest_serialized_object> read_object(const Bytes& stored, std::uint32_t tag)
{
    // Callers get only a pointer: the returned status is dropped here, so the reason for a refusal
    // can be found only in the log.
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                         &vellumcrest_engine_serializer::object_builder, tag, object))
        return nullptr;
    return object;
}

// The result is the whole envelope and not just the object's body, so it can be compared with a
// `stored` value or given straight back to read_object.
Bytes write_object(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

// An ObfuscatedString draws a new mask whenever it is read, so its written
// bytes differ from run to run; its vectors give the clear text instead.
bool writes_the_same_bytes(std::uint32_t tag)
{
    return tag != ObfuscatedString::kClassTag;
}

// --- the generator ----------------------------------------------------------

// The envelope the serialization fuzz target reads from a corpus file.
Bytes corpus_envelope(const std::string& name)
{
    std::ifstream in(vc::test::source_dir() / "fuzz/corpus/serialization" / name, std::ios::binary);
    // Opening is not checked on its own: a file that can't be opened yields no bytes and is caught
    // as empty just below. That check must also stay ahead of the look at input[0].
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (input.empty())
        throw std::runtime_error("missing corpus file " + name);
    // The lowest bit of the first byte chooses the form. If it is set, the whole input, that byte
    // included, is already an envelope. If it is clear, the byte is only a selector and the rest
    // gets wrapped: 02 61 62 gives an envelope around 61 62.
    return (input[0] & 1) ? input : vc::test::envelope(input.data() + 1, input.size() - 1);
}

// Any corpus entry that does not behave as its table says throws, and since saving is the last
// step, a failed run never reaches it.
void write_vectors()
{
    struct Source
    {
        const char* corpus;
        const char* name;
        std::uint32_t tag;
    };
    const Source objects[] = {
        {"clear_buffer_abc", "ClearBuffer abc", ClearBuffer::kClassTag},
        {"clear_buffer_empty", "empty ClearBuffer", ClearBuffer::kClassTag},
        {"obfuscated_string", "ObfuscatedString", ObfuscatedString::kClassTag},
        {"hashed_passphrase", "hashed pass phrase", 20},
        {"passphrase_key", "pass-phrase key", 21},
        {"master_keys", "master keys", 22},
        {"distributed_other_half", "master keys: distributed other half", 23},
        {"master_key_split", "master keys: split", 24},
        {"key_set_signed", "signed key set", 25},
        {"digital_signature", "digital signature", 26},
        {"shared_key", "shared key", 90},
    };
    // The same tag reads well in the table above, so a refusal here comes from the bytes and not
    // from the class asked for.
    const Source refused[] = {
        {"broken_checksum", "envelope with a wrong checksum", ClearBuffer::kClassTag},
        {"broken_truncated_envelope", "envelope cut inside its checksum", ClearBuffer::kClassTag},
        {"broken_huge_clear_buffer", "ClearBuffer claiming 4 GiB", ClearBuffer::kClassTag},
        {"broken_serialization_tag", "unknown envelope tag", ClearBuffer::kClassTag},
    };

    vc::test::VectorWriter out(
        "Serialized key objects: `stored` is one envelope holding an object of class `tag`.\n"
        "It must read through the engine's object builder and write back to the same\n"
        "bytes. An ObfuscatedString is masked anew whenever it is read: its case gives\n"
        "the clear `text` instead. A ClearBuffer gives its `content`. A case with\n"
        "`refused` must be refused, logging that line.\n"
        "Made by key_object_vectors_test.cpp (VC_WRITE_VECTORS=1) from the fuzz corpus.");
    for (const Source& source : objects) {
        const Bytes input = corpus_envelope(source.corpus);
        const auto object = read_object(input, source.tag);
        if (!object)
            throw std::runtime_error(std::string("corpus object does not read: ") + source.corpus);
        out.begin_case(source.name).number("tag", source.tag);
        if (writes_the_same_bytes(source.tag)) {
            // The object's written form is kept, not the corpus input, so the test later compares
            // the writer with its own earlier output.
            out.bytes("stored", write_object(*object));
        } else {
            ClearString text;
            static_cast<const ObfuscatedString&>(*object).GetClearString(text);
            out.bytes("stored", input).text("text", text.GetText());
        }
        if (source.tag == ClearBuffer::kClassTag) {
            const auto& buffer = static_cast<const ClearBuffer&>(*object);
            out.bytes("content", buffer.GetData(), buffer.GetSize());
        }
    }
    for (const Source& source : refused) {
        const Bytes input = corpus_envelope(source.corpus);
        // A new capture for each case makes the first message belong to this input.
        vc::test::LogCapture log;
        // The read must stand first in the condition, as it is what fills the log. The check for
        // an empty log also makes front() below valid.
        if (read_object(input, source.tag) || log.messages().empty())
            throw std::runtime_error(std::string("corpus input is not refused: ") + source.corpus);
        out.begin_case(source.name).number("tag", source.tag).bytes("stored", input);
        out.text("refused", log.messages().front());
    }
    out.save(vc::test::vector_file(kVectorFile));
}

} // namespace

TEST(KeyObjectVectors, KnownObjectsReadAndWriteBackToTheSameBytes)
{
    // Writing comes before reading, so a run that makes the file again goes on to check the cases
    // as well.
    if (vc::test::writing_vectors())
        write_vectors();
    const auto cases =
        vc::test::read_vector_cases(kVectorFile, {"name", "tag", "stored", "text", "content", "refused"});
    for (const vc::test::VectorCase& c : cases) {
        SCOPED_TRACE(c.label());
        const auto tag = static_cast<std::uint32_t>(c.number("tag"));
        const Bytes stored = c.bytes("stored");
        if (c.has("refused")) {
            // The capture has to exist before the read, or the reason would be logged unseen.
            vc::test::LogCapture log;
            EXPECT_EQ(read_object(stored, tag), nullptr);
            EXPECT_TRUE(log.contains(c.text("refused")));
            continue;
        }
        const auto object = read_object(stored, tag);
        // This ends the whole test and not just the case, because everything below dereferences
        // the object.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->get_class_tag(), tag);
        const Bytes written = write_object(*object);
        if (writes_the_same_bytes(tag)) {
            EXPECT_EQ(vc::test::to_hex(written), vc::test::to_hex(stored));
        } else {
            // Masked anew: the same length and, read again, the same text.
            EXPECT_EQ(written.size(), stored.size());
            const auto again = read_object(written, tag);
            ASSERT_NE(again, nullptr);
            // Both objects are compared with the known text and not with each other, so an error
            // that the first read passed on to the second would still show.
            for (const auto* text : {object.get(), again.get()})
                EXPECT_EQ(static_cast<const ObfuscatedString&>(*text).Compare(c.text("text").c_str()), 0);
        }
        if (c.has("content")) {
            // The generator writes `content` only for the ClearBuffer tag, and the cast relies on
            // that.
            const auto& buffer = static_cast<const ClearBuffer&>(*object);
            EXPECT_EQ(vc::test::to_hex(buffer.GetData(), buffer.GetSize()),
                      vc::test::to_hex(c.bytes("content")));
        }
    }
}
