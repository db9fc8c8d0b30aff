#include "allocation_probe.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "platform/vc_memory_protection.h"
#include "platform/vc_secure_bytes.h"
#include "platform/vc_secure_memory.h"
#include "platform/zelt/zelt_primitives.h"
#include "serialization_test_classes.h"
#include "support/log_capture.h"
#include "support/secure_release_recorder.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace secure_buffers_test {

namespace {

std::string text_of(const ClearBuffer& buffer)
{
    return {reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()};
}

std::string text_of(const ObfuscatedString& text)
{
    ClearString clear;
    text.GetClearString(clear);
    return clear.GetText();
}

void log_to_stderr(const char* line)
{
    std::fprintf(stderr, "LOG[%s]\n", line);
}

// Watches every secure release on this thread: each must cover the whole
// block it was given and leave only zeros.
class ReleaseWatch
{
public:
    ReleaseWatch() { vc::platform::set_secure_release_observer(&observe); }
    ~ReleaseWatch() { vc::platform::set_secure_release_observer(nullptr); }
    ReleaseWatch(const ReleaseWatch&) = delete;
    ReleaseWatch& operator=(const ReleaseWatch&) = delete;

    static int releases() { return count(); }
    static int partial_releases() { return partial(); }
    static int dirty_releases() { return dirty(); }

private:
    static void observe(const void* block, std::size_t n)
    {
        ++count();
        const std::size_t allocated = vc::test::AllocationSizes::size_of(block);
        if (allocated != 0 && n < allocated)
            ++partial();
        const auto* bytes = static_cast<const unsigned char*>(block);
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] != 0) {
                ++dirty();
                break;
            }
    }
    static int& count()
    {
        static int value = 0;
        return value;
    }
    static int& partial()
    {
        static int value = 0;
        return value;
    }
    static int& dirty()
    {
        static int value = 0;
        return value;
    }
};

} // namespace

TEST(ClearBuffer, GrowsAndComparesByItsBytes)
{
    ClearBuffer empty, other_empty;
    EXPECT_TRUE(empty.IsZero());
    EXPECT_FALSE(empty != other_empty);

    ClearBuffer buffer;
    buffer.Append("ab", 2);
    EXPECT_EQ(buffer.GetCapacity(), 0u + 2u + 256u);
    buffer.Append("cd", 2);
    EXPECT_EQ(buffer.GetCapacity(), 258u); // still room
    EXPECT_EQ(text_of(buffer), "abcd");
    buffer.SetSize(3);
    EXPECT_EQ(text_of(buffer), "abc");
    EXPECT_EQ(buffer.GetCapacity(), 3u);
    buffer.Preallocate(10);
    EXPECT_EQ(buffer.GetSize(), 3u);
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    EXPECT_TRUE(buffer != ClearBuffer("abd"));
    EXPECT_FALSE(buffer != ClearBuffer("abc"));
    EXPECT_TRUE(buffer != ClearBuffer("ab"));

    ClearBuffer zeros;
    zeros.SetSize(4);
    std::memset(zeros.GetData(), 0, 4);
    EXPECT_TRUE(zeros.IsZero());
    zeros[2] = 1;
    EXPECT_FALSE(zeros.IsZero());

    ClearBuffer copy(buffer);
    const ClearBuffer& same = copy;
    copy = same; // self-assignment keeps the bytes
    EXPECT_EQ(text_of(copy), "abc");
}

TEST(ClearBufferDeathTest, IndexAndPreallocateBelowTheSizeAreFatal)
{
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            ClearBuffer buffer("abc");
            (void)buffer[3];
        },
        ::testing::ExitedWithCode(255), "Function: ClearBuffer::operator`\\[\\]'");
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            ClearBuffer buffer("abc");
            buffer.Preallocate(2);
        },
        ::testing::ExitedWithCode(255), "Function: ClearBuffer::Preallocate");
}

TEST(SecureMemory, ReleasedBlocksHoldNoSecretBytes)
{
    vc::test::AllocationSizes sizes;
    ReleaseWatch watch;
    const int before = ReleaseWatch::releases();
    const int partial_before = ReleaseWatch::partial_releases();
    const int dirty_before = ReleaseWatch::dirty_releases();
    {
        ClearBuffer buffer("secret key material");
        buffer.Append(" and more", 9); // growth releases the old block
        buffer.SetSize(4);             // shrinking too
        buffer.Preallocate(64);
        ClearBuffer copy;
        copy = buffer;
        copy.Empty();

        ProtectedBuffer protected_buffer(buffer);
        ClearBuffer opened;
        protected_buffer.GetClearBuffer(opened);
        ProtectedBuffer copy_of_protected;
        protected_buffer.CopyTo(copy_of_protected);
        protected_buffer.Set(3, "new");

        ObfuscatedString pass_phrase("correct horse battery staple");
        for (int i = 0; i < 300; ++i) // several growth steps
            pass_phrase.AppendChar('x');
        pass_phrase.RemoveAt(0);
        ClearString clear;
        pass_phrase.GetClearString(clear);
        pass_phrase.SetToProtectedBuffer(protected_buffer);
        ObfuscatedString restored;
        restored.GetFromProtectedBuffer(protected_buffer);

        const auto bytes = vc::test::serialize_to_bytes(buffer); // the serialization buffer goes too
        EXPECT_FALSE(bytes.empty());
    }
    EXPECT_GT(ReleaseWatch::releases() - before, 15);
    EXPECT_EQ(ReleaseWatch::dirty_releases() - dirty_before, 0);
    // The serializer's own buffer zeroes what it used; every secure type zeroes
    // its whole block.
    EXPECT_LE(ReleaseWatch::partial_releases() - partial_before, 1);
}

namespace {

// A block that held the secret, as it was just before it had to go.
struct HeldBlock
{
    const void* block;
    std::size_t length;
};
using HeldBlocks = std::vector<HeldBlock>;

constexpr std::uint8_t kSecretByte = 0xA5;
const std::vector<std::uint8_t> kSecret(300, kSecretByte);

HeldBlock held(const vc::platform::SecureBytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

HeldBlock held(const ClearBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetCapacity()};
}

HeldBlock held(const vc::platform::zelt::SecretBytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

vc::platform::SecureBytes secure_secret(std::size_t n)
{
    return vc::platform::SecureBytes(kSecret.data(), n);
}

vc::platform::zelt::SecretBytes zelt_secret(std::size_t n)
{
    return vc::platform::zelt::SecretBytes(vc::platform::zelt::ByteView(kSecret.data(), n));
}

// Each case fills one of the secure buffer types with secret bytes, lets go of
// them in one of the ways the type can, and returns every block that held them.
struct BufferReleaseCase
{
    const char* name;
    HeldBlocks (*run)();
};

const BufferReleaseCase kBufferReleaseCases[] = {
    {"SecureBytes destroyed",
     [] {
         const vc::platform::SecureBytes bytes = secure_secret(33);
         return HeldBlocks{held(bytes)};
     }},
    {"SecureBytes cleared",
     [] {
         vc::platform::SecureBytes bytes = secure_secret(33);
         const HeldBlocks blocks{held(bytes)};
         bytes.clear();
         return blocks;
     }},
    {"SecureBytes resized, keeping a prefix",
     [] {
         vc::platform::SecureBytes bytes = secure_secret(33);
         HeldBlocks blocks{held(bytes)};
         bytes.resize(200, 33);
         std::memset(bytes.data() + 33, kSecretByte, 200 - 33);
         blocks.push_back(held(bytes));
         return blocks;
     }},
    {"SecureBytes moved over",
     [] {
         vc::platform::SecureBytes bytes = secure_secret(33);
         const HeldBlocks blocks{held(bytes)};
         bytes = secure_secret(5);
         return HeldBlocks{blocks[0], held(bytes)};
     }},
    {"SecureBytes handed out and released by its taker",
     [] {
         vc::platform::SecureBytes bytes = secure_secret(33);
         const HeldBlocks blocks{held(bytes)};
         vc::platform::secure_release(bytes.release(), 33);
         return blocks;
     }},
    {"ClearBuffer destroyed",
     [] {
         const ClearBuffer buffer(40, kSecret.data());
         return HeldBlocks{held(buffer)};
     }},
    {"ClearBuffer grown by Append",
     [] {
         ClearBuffer buffer;
         buffer.Append(kSecret.data(), 8);
         HeldBlocks blocks{held(buffer)};
         buffer.Append(kSecret.data(), 300);
         blocks.push_back(held(buffer));
         return blocks;
     }},
    {"ClearBuffer shrunk by SetSize, spare capacity included",
     [] {
         ClearBuffer buffer(40, kSecret.data());
         buffer.Preallocate(64);
         std::memset(buffer.GetData() + 40, kSecretByte, 24); // beyond the size
         HeldBlocks blocks{held(buffer)};
         buffer.SetSize(4);
         blocks.push_back(held(buffer));
         return blocks;
     }},
    {"ClearBuffer assigned over and emptied",
     [] {
         ClearBuffer buffer(40, kSecret.data());
         HeldBlocks blocks{held(buffer)};
         buffer = ClearBuffer(12, kSecret.data());
         blocks.push_back(held(buffer));
         buffer.Empty();
         return blocks;
     }},
    {"ClearBuffer given a new block by Attach",
     [] {
         ClearBuffer buffer(40, kSecret.data());
         HeldBlocks blocks{held(buffer)};
         std::uint8_t* block = ClearBuffer::AllocateBlock(7);
         std::memset(block, kSecretByte, 7);
         buffer.Attach(7, block);
         blocks.push_back(held(buffer));
         return blocks;
     }},
    {"SecretBytes destroyed, copy included",
     [] {
         const vc::platform::zelt::SecretBytes bytes = zelt_secret(32);
         const vc::platform::zelt::SecretBytes copy(bytes);
         return HeldBlocks{held(bytes), held(copy)};
     }},
    {"SecretBytes assigned over and cleared",
     [] {
         vc::platform::zelt::SecretBytes bytes = zelt_secret(32);
         HeldBlocks blocks{held(bytes)};
         bytes = zelt_secret(16);
         blocks.push_back(held(bytes));
         bytes.clear();
         return blocks;
     }},
};

} // namespace

TEST(SecureMemory, EverySecureBufferTypeLeavesOnlyZerosInTheBlocksItReleases)
{
    for (const BufferReleaseCase& c : kBufferReleaseCases) {
        vc::test::SecureReleaseRecorder recorder;
        const HeldBlocks blocks = c.run();
        ASSERT_FALSE(blocks.empty()) << c.name;
        for (const HeldBlock& block : blocks) {
            ASSERT_NE(block.block, nullptr) << c.name;
            EXPECT_TRUE(recorder.saw_zeroed(block.block, block.length))
                << c.name << ": a block of " << block.length << " bytes";
        }
        EXPECT_TRUE(recorder.all_zeroed()) << c.name;
    }
}

TEST(ProtectedBuffer, KeepsTheSecretBehindTheProcessProtection)
{
    ASSERT_TRUE(vc::platform::memory_protection_available());
    ProtectedBuffer buffer;
    const std::string secret = "seventeen bytes!!";
    buffer.Set(17, secret.data());
    EXPECT_EQ(buffer.GetLength(), 17u);
    EXPECT_EQ(buffer.GetPadding(), 15u);
    ClearBuffer clear;
    buffer.GetClearBuffer(clear);
    EXPECT_EQ(text_of(clear), secret);
    buffer.GetClearBuffer(clear); // protected again after the first opening
    EXPECT_EQ(text_of(clear), secret);

    ProtectedBuffer copy;
    buffer.CopyTo(copy);
    copy.GetClearBuffer(clear);
    EXPECT_EQ(text_of(clear), secret);

    buffer.Set(0, nullptr);
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.GetClearBuffer(clear);
    EXPECT_EQ(clear.GetSize(), 0u);
}

TEST(ProtectedBuffer, FallsBackToAMaskWithoutPadding)
{
    vc::platform::set_memory_protection_disabled_for_tests(true);
    ProtectedBuffer buffer;
    vc::platform::set_memory_protection_disabled_for_tests(false);
    buffer.Set(17, "seventeen bytes!!");
    EXPECT_EQ(buffer.GetPadding(), 0u);
    ClearBuffer clear;
    buffer.GetClearBuffer(clear);
    EXPECT_EQ(text_of(clear), "seventeen bytes!!");
}

TEST(ObfuscatedString, StoresOnlyMaskedCharacters)
{
    ObfuscatedString first("answer");
    ObfuscatedString second("answer");
    for (auto* text : {&first, &second}) {
        EXPECT_NE(text->GetMask(), 0);
        EXPECT_NE(text->GetMask(), 255);
        for (int i = 0; i < text->GetLength(); ++i)
            EXPECT_EQ(text->GetMaskedCharacters()[i],
                      static_cast<std::uint8_t>("answer"[i] ^ text->GetMask()));
    }
    EXPECT_EQ(first.Compare(second), 0);
    ObfuscatedString copy(first);
    EXPECT_EQ(copy.Compare(first), 0);
    EXPECT_EQ(text_of(copy), "answer");
}

TEST(ObfuscatedString, EditingComparingAndNormalizing)
{
    ObfuscatedString text("Ab-1 c");
    text.Normalize();
    EXPECT_EQ(text_of(text), "ab1c");

    text.InsertAt(0, 'Z');
    text.AppendChar('!');
    EXPECT_EQ(text_of(text), "Zab1c!");
    EXPECT_EQ(text.RemoveAt(1), 'a');
    text.SetAt(0, 'y');
    EXPECT_EQ(text.GetAt(0), 'y');
    text.MakeReverse();
    EXPECT_EQ(text_of(text), "!c1by");

    struct Case
    {
        const char* left;
        const char* right;
        int expected;
    };
    const Case comparisons[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},
        {"ab", "abc", -1}, {"abc", "ab", 1},   {"\x80", "A", -1}, // bytes from 0x80 rank below letters
    };
    for (const auto& c : comparisons)
        EXPECT_EQ(ObfuscatedString(c.left).Compare(c.right), c.expected) << c.left << " vs " << c.right;

    ObfuscatedString haystack("Hello World");
    EXPECT_TRUE(haystack.Contains(ObfuscatedString("o W")));
    EXPECT_FALSE(haystack.Contains(ObfuscatedString("world")));
    EXPECT_TRUE(haystack.ContainsNoCase("WORLD"));
    EXPECT_FALSE(haystack.Contains(ObfuscatedString("")));
    EXPECT_FALSE(ObfuscatedString("ab").Contains(ObfuscatedString("abc")));

    ObfuscatedString part;
    part.GetSubstring(5, haystack, 6);
    EXPECT_EQ(text_of(part), "World");
    part.Append(part);
    EXPECT_EQ(text_of(part), "WorldWorld");
    // Cutting into a string that held more leaves nothing of the old text.
    part.GetSubstring(2, haystack, 0);
    EXPECT_EQ(text_of(part), "He");
    part.AppendChar('!');
    EXPECT_EQ(text_of(part), "He!");
    EXPECT_TRUE(haystack.ContainsNoCase(ObfuscatedString("lO wO")));
    EXPECT_TRUE(ObfuscatedString("x\xC3\x89y").ContainsNoCase("\xC3\x89Y"));
    EXPECT_FALSE(ObfuscatedString("x\xC3\xA9").ContainsNoCase("\xC3\x89")) << "only ASCII letters fold";
    EXPECT_FALSE(haystack.ContainsNoCase(""));
    EXPECT_FALSE(ObfuscatedString("ab").ContainsNoCase("AB!"));

    ObfuscatedString longer;
    for (int i = 0; i < 600; ++i)
        longer.AppendChar(static_cast<char>('a' + i % 26));
    EXPECT_EQ(longer.GetLength(), 600);
    EXPECT_EQ(longer.GetAt(599), 'a' + 599 % 26);
}

TEST(ObfuscatedStringDeathTest, SubstringPastTheEndIsFatalNotTruncated)
{
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            ObfuscatedString source("abc");
            ObfuscatedString part;
            part.GetSubstring(3, source, 1);
        },
        ::testing::ExitedWithCode(255), "Function: ObfuscatedString::GetSubstring");
}

TEST(ObfuscatedString, TravelsThroughAProtectedBufferAndTheSerializer)
{
    ObfuscatedString original("pass phrase");
    ProtectedBuffer vault;
    original.SetToProtectedBuffer(vault);
    EXPECT_EQ(vault.GetLength(), 5u + 11u);
    ObfuscatedString restored;
    restored.GetFromProtectedBuffer(vault);
    EXPECT_EQ(restored.Compare(original), 0);

    ObfuscatedString().SetToProtectedBuffer(vault);
    EXPECT_TRUE(vault.IsEmpty());

    // Serialized: the mask, the length, the masked characters.
    const auto bytes = vc::test::object_bytes(original);
    ASSERT_EQ(bytes.size(), 2u + 1u + 1u + 11u);
    EXPECT_EQ(bytes[0], 19);
    EXPECT_EQ(bytes[2], original.GetMask());
    EXPECT_EQ(bytes[3], 11);
    EXPECT_EQ(bytes[4], static_cast<std::uint8_t>('p' ^ original.GetMask()));

    vellumcrest_serialization_buffer buffer;
    buffer.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    vellumcrest_serializer reader(&buffer);
    ObfuscatedString read;
    reader.bufferize(read);
    EXPECT_EQ(read.Compare(original), 0);
}

TEST(ObfuscatedString, PacksArraysAndReportsShortInput)
{
    std::vector<ObfuscatedString> strings{ObfuscatedString("one"), ObfuscatedString(""),
                                          ObfuscatedString("three")};
    ClearBuffer packed;
    ObfuscatedString::BufferizeObfuscatedStringArray(strings, packed);
    EXPECT_EQ(packed.GetSize(), 4u + 8u + 5u + 10u);
    EXPECT_EQ(packed[4], 3); // length before mask
    EXPECT_EQ(packed[8], strings[0].GetMask());

    std::vector<ObfuscatedString> unpacked;
    ASSERT_TRUE(ObfuscatedString::DebufferizeObfuscatedStringArray(packed, unpacked));
    ASSERT_EQ(unpacked.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(unpacked[i].Compare(strings[i]), 0);

    // Declares two strings but holds one.
    std::vector<ObfuscatedString> one{ObfuscatedString("x")};
    ClearBuffer single;
    ObfuscatedString::BufferizeObfuscatedStringArray(one, single);
    single[0] = 2;
    EXPECT_FALSE(ObfuscatedString::DebufferizeObfuscatedStringArray(single, unpacked));
    EXPECT_EQ(unpacked.size(), 1u);
    // A record cut inside its characters, and a buffer under four bytes.
    ClearBuffer cut(packed);
    cut.SetSize(packed.GetSize() - 1);
    EXPECT_FALSE(ObfuscatedString::DebufferizeObfuscatedStringArray(cut, unpacked));
    EXPECT_EQ(unpacked.size(), 2u);
    EXPECT_FALSE(ObfuscatedString::DebufferizeObfuscatedStringArray(ClearBuffer("abc"), unpacked));
}

} // namespace secure_buffers_test
