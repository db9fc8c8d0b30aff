// The seeds of the protocol-message fuzz target (fuzz/corpus/protocol_message):
// one envelope per message sample, named after it, and the malformed table,
// named "malformed_" and its case. Samples must keep reading back as their
// class and writing the same bytes; malformed seeds must stay refused.
//
// With VC_WRITE_OBJECT_SEEDS=1 the seeds are made again from the samples
// (run it after a message class changed; seeds of removed samples are deleted).
#include "malformed_messages.h"
#include "message_samples.h"
#include "message_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace protocol_message_seeds_test {

using namespace vc::test;

namespace {

const std::string kMalformedPrefix = "malformed_";

std::filesystem::path corpus_dir()
{
    return source_dir() / "fuzz/corpus/protocol_message";
}

bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write seed " + path.string());
}

Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_seeds()
{
    std::filesystem::remove_all(corpus_dir());
    std::filesystem::create_directories(corpus_dir());
    for (const MessageSample& sample : all_message_samples()) {
        const std::unique_ptr<msg> message = sample.make();
        write_file(corpus_dir() / sample.name, sent_bytes(*message));
    }
    for (const MalformedMessage& c : malformed_messages())
        write_file(corpus_dir() / (kMalformedPrefix + c.name), c.bytes);
}

} // namespace

TEST(ProtocolMessageSeeds, SamplesReadBackAndMalformedSeedsStayRefused)
{
    if (writing_seeds())
        write_seeds();
    ASSERT_TRUE(std::filesystem::is_directory(corpus_dir()));
    std::size_t malformed = 0;
    std::size_t messages = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus_dir())) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes bytes = read_file(file.path());
        const auto object = received(bytes);
        if (name.rfind(kMalformedPrefix, 0) == 0) {
            ++malformed;
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ++messages;
        ASSERT_NE(object, nullptr);
        auto* message = dynamic_cast<msg*>(object.get());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(sent_bytes(*message), bytes);
    }
    EXPECT_EQ(malformed, malformed_messages().size());
    EXPECT_EQ(messages, all_message_samples().size()) << "rerun with VC_WRITE_OBJECT_SEEDS=1";
}

} // namespace protocol_message_seeds_test
