// Serialization throughput: (a) one object carrying a 16 MiB byte field,
// (b) 100,000 small objects and (c) 20,000 of the tests' rich objects (every
// field coding), each object in its own envelope. The floor of (a) is zlib's
// adler32 over the same bytes (every envelope is checksummed whole), so (a) is
// also printed as a ratio to adler32's speed.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/vellumcrest_engine.h"
#include "support/serializable_test_objects.h"
#include "support/stopwatch.h"

#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

class LargeObject : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 1000; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(id);
        s.bufferize(content);
    }
    std::uint64_t id = 0;
    ClearBuffer content;
};

class SmallObject : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 1001; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(id);
        s.bufferize(name);
        s.bufferize_raw64(time);
        s.bufferize(flags);
        s.bufferize(enabled);
    }
    std::uint64_t id = 0;
    std::string name;
    std::uint64_t time = 0;
    std::uint32_t flags = 0;
    bool enabled = false;
};

volatile std::uint64_t g_sink = 0;

// Writes every object into its own envelope and reads each back, best of 5
// rounds each way; prints objects/s and MB/s of envelopes.
template <class Object> void many_objects(const char* title, std::vector<Object>& objects)
{
    const auto count = static_cast<double>(objects.size());
    std::vector<std::vector<std::uint8_t>> envelopes(objects.size());
    std::size_t total_bytes = 0;
    const double write_seconds = vc::test::best_seconds(5, [&] {
        total_bytes = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            serializer.serialize(&objects[i]);
            total_bytes += buffer.used_length();
            if (envelopes[i].empty())
                envelopes[i].assign(buffer.data(), buffer.data() + buffer.used_length());
        }
    });
    const double read_seconds = vc::test::best_seconds(5, [&] {
        for (const auto& envelope : envelopes) {
            vellumcrest_serialization_buffer buffer;
            buffer.append(envelope.data(), static_cast<std::uint32_t>(envelope.size()));
            vellumcrest_serializer serializer(&buffer);
            serializer.deserialize();
            Object copy;
            serializer.bufferize(copy);
            g_sink = g_sink + copy.version;
        }
    });
    const auto bytes = static_cast<double>(total_bytes);
    std::printf("%s (%zu bytes enveloped)\n", title, total_bytes);
    std::printf("    serialize:       %8.0f objects/s  %6.1f MB/s\n",
                vc::test::rate_per_second(count, write_seconds),
                vc::test::megabytes_per_second(bytes, write_seconds));
    std::printf("    deserialize:     %8.0f objects/s  %6.1f MB/s\n",
                vc::test::rate_per_second(count, read_seconds),
                vc::test::megabytes_per_second(bytes, read_seconds));
}

} // namespace

int main()
{
    vellumcrest_engine_init();
    // Keep large freed blocks in the heap instead of returning them to the
    // system after every round: otherwise every round pays first-touch page
    // faults for 16 MiB (tens of milliseconds in a virtual machine), which
    // measures the machine rather than the serializer. A long-running client
    // reuses its heap the same way.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    constexpr std::uint32_t kLarge = 16u << 20;
    constexpr int kRepetitions = 15;

    // (a) one large object.
    LargeObject large;
    large.id = 7;
    large.content.SetSize(kLarge);
    for (std::uint32_t i = 0; i < kLarge; ++i)
        large.content.GetData()[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);

    const double adler_seconds = vc::test::best_seconds(
        kRepetitions, [&] { g_sink = g_sink + adler32_z(1, large.content.GetData(), kLarge); });

    std::uint32_t envelope_size = 0;
    const double write_seconds = vc::test::best_seconds(kRepetitions, [&] {
        vellumcrest_serialization_buffer buffer;
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(&large);
        envelope_size = buffer.used_length();
    });

    vellumcrest_serialization_buffer stored;
    vellumcrest_serializer(&stored).serialize(&large);
    // The reader's time: checking the envelope, reading the object into its
    // own memory and destroying it again (the bytes are zeroed on release).
    const double reader_seconds = vc::test::best_measured_seconds(kRepetitions, [&] {
        vellumcrest_serialization_buffer buffer;
        buffer.append(stored.data(), stored.used_length());
        const vc::test::Stopwatch watch;
        {
            vellumcrest_serializer serializer(&buffer);
            serializer.deserialize();
            LargeObject copy;
            serializer.bufferize(copy);
            g_sink = g_sink + copy.content.GetSize();
        }
        return watch.seconds();
    });

    std::printf("(a) one object with a 16 MiB field (%u bytes enveloped)\n", envelope_size);
    const double adler_mbs = vc::test::print_rate("adler32 alone", kLarge, adler_seconds);
    vc::test::print_rate("serialize", envelope_size, write_seconds, "adler32", adler_mbs);
    vc::test::print_rate("deserialize", envelope_size, reader_seconds, "adler32", adler_mbs);

    // (b) many small objects.
    constexpr int kSmall = 100000;
    std::vector<SmallObject> objects(kSmall);
    for (int i = 0; i < kSmall; ++i) {
        objects[i].id = static_cast<std::uint64_t>(i) * 7919;
        objects[i].name = "user" + std::to_string(i) + "@office";
        objects[i].time = 1700000000ull + static_cast<std::uint64_t>(i);
        objects[i].flags = static_cast<std::uint32_t>(i) & 0xFF;
        objects[i].enabled = i % 2 == 0;
    }
    many_objects("(b) 100000 small objects", objects);

    // (c) rich objects: every field coding, a secret, a pass phrase, owned
    // objects and a child.
    constexpr int kRich = 20000;
    std::vector<vc::test::RichObject> rich(kRich);
    for (int i = 0; i < kRich; ++i) {
        vc::test::RichObject& object = rich[i];
        object.flag = i % 2 == 0;
        object.i32 = -i;
        object.u64 = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
        object.time = 1700000000ull + static_cast<std::uint64_t>(i);
        object.text = "document " + std::to_string(i);
        object.bytes.assign(32, static_cast<std::uint8_t>(i));
        object.texts = {"draft", "review", "final"};
        object.u32s = {1, 300, static_cast<std::uint32_t>(i)};
        object.secret.SetSize(32);
        object.pass_phrases.push_back(std::make_unique<ObfuscatedString>("a pass phrase"));
        object.smart.Add(new ClearBuffer("smart"));
        object.i64s = {-1, i};
        object.counters.push_back(std::make_unique<vc::test::Counter>(static_cast<std::uint32_t>(i)));
        object.child = std::make_unique<vc::test::RichObject>();
    }
    many_objects("(c) 20000 rich objects", rich);
    return 0;
}
