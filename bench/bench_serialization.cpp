// Serialization throughput: (a) one object carrying a 16 MiB byte field and
// (b) 100,000 small objects, each in its own envelope. The floor of (a) is
// zlib's adler32 over the same bytes (every envelope is checksummed whole),
// so (a) is also printed as a ratio to adler32's speed.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/vellumcrest_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// work() returns the seconds it measured itself (to leave set-up out).
template <class Work> double best_measured(int repetitions, Work work)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i)
        best = std::min(best, work());
    return best;
}

template <class Work> double best_seconds(int repetitions, Work work)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double mb_per_s(std::size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / seconds / 1e6;
}

volatile std::uint64_t g_sink = 0;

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

    const double adler_seconds =
        best_seconds(kRepetitions, [&] { g_sink = g_sink + adler32_z(1, large.content.GetData(), kLarge); });

    std::uint32_t envelope_size = 0;
    const double write_seconds = best_seconds(kRepetitions, [&] {
        vellumcrest_serialization_buffer buffer;
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(&large);
        envelope_size = buffer.used_length();
    });

    vellumcrest_serialization_buffer stored;
    vellumcrest_serializer(&stored).serialize(&large);
    // The reader's time: checking the envelope, reading the object into its
    // own memory and destroying it again (the bytes are zeroed on release).
    const double reader_seconds = best_measured(kRepetitions, [&] {
        vellumcrest_serialization_buffer buffer;
        buffer.append(stored.data(), stored.used_length());
        const auto start = Clock::now();
        {
            vellumcrest_serializer serializer(&buffer);
            serializer.deserialize();
            LargeObject copy;
            serializer.bufferize(copy);
            g_sink = g_sink + copy.content.GetSize();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    });

    const double adler_mbs = mb_per_s(kLarge, adler_seconds);
    const double write_mbs = mb_per_s(envelope_size, write_seconds);
    const double read_mbs = mb_per_s(envelope_size, reader_seconds);
    std::printf("(a) one object with a 16 MiB field (%u bytes enveloped)\n", envelope_size);
    std::printf("    adler32 alone:   %8.1f MB/s\n", adler_mbs);
    std::printf("    serialize:       %8.1f MB/s  ratio to adler32 %.2f\n", write_mbs, write_mbs / adler_mbs);
    std::printf("    deserialize:     %8.1f MB/s  ratio to adler32 %.2f\n", read_mbs, read_mbs / adler_mbs);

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
    std::vector<std::vector<std::uint8_t>> envelopes(kSmall);
    std::size_t small_bytes = 0;
    const double small_write = best_seconds(5, [&] {
        small_bytes = 0;
        for (int i = 0; i < kSmall; ++i) {
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            serializer.serialize(&objects[i]);
            small_bytes += buffer.used_length();
            if (envelopes[i].empty())
                envelopes[i].assign(buffer.data(), buffer.data() + buffer.used_length());
        }
    });
    const double small_read = best_seconds(5, [&] {
        for (int i = 0; i < kSmall; ++i) {
            vellumcrest_serialization_buffer buffer;
            buffer.append(envelopes[i].data(), static_cast<std::uint32_t>(envelopes[i].size()));
            vellumcrest_serializer serializer(&buffer);
            serializer.deserialize();
            SmallObject copy;
            serializer.bufferize(copy);
            g_sink = g_sink + copy.id;
        }
    });
    std::printf("(b) %d small objects (%zu bytes enveloped)\n", kSmall, small_bytes);
    std::printf("    serialize:       %8.0f objects/s  %6.1f MB/s\n", kSmall / small_write,
                mb_per_s(small_bytes, small_write));
    std::printf("    deserialize:     %8.0f objects/s  %6.1f MB/s\n", kSmall / small_read,
                mb_per_s(small_bytes, small_read));
    return 0;
}
