// The transport codec in memory: 256 MiB in 1 MiB messages from a sender
// codec to a receiver codec (chunks, packets, reassembly), unencrypted and
// encrypted, on text and on random bytes, beside zlib deflate alone of the
// same bytes in 4 KiB chunks (default level: what every encrypted packet
// pays at least). Two figures per mode: both ends on one thread (the CPU cost
// of a byte at both ends together) and each end on its own thread, as two
// peers run. Goal: encrypted at least 0.8 of deflate alone. The loopback
// socket figures are in bench_transport.
//
// Usage: bench_transport_codec [MiB, default 256]
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "engine/vellumcrest_engine.h"
#include "support/derived_key.h"
#include "support/stopwatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <zlib.h>

using bytes = std::vector<std::uint8_t>;
using vc::test::Stopwatch;

namespace {

constexpr std::uint32_t kMessage = 1u << 20;
// 8 MiB, that is eight messages. Runs of any length cycle through this pool, so memory does not
// grow with the size asked for.
constexpr std::size_t kPool = 8u << 20;

long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// May be called from the receiving thread too; exit ends the process, so the sender is not left
// waiting for a free slot.
void fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

bytes make_text(std::size_t n)
{
    static const char* const words[] = {
        "the",         "document", "version", "of",     "encrypted", "office",        "share",   "and",
        "user",        "key",      "a",       "to",     "signed",    "with",          "local",   "record",
        "chunk",       "stream",   "server",  "is",     "in",        "collaboration", "message", "for",
        "Vellumcrest", "draft",    "review",  "budget", "meeting",   "notes",         "2026"};
    bytes out;
    // The longest word has 13 letters and one separator follows, so the overshoot stays below the
    // 32 spare bytes.
    out.reserve(n + 32);
    std::uint64_t state = 42;
    while (out.size() < n) {
        // Fixed start and arithmetic modulo 2^64, so the text is the same in each run.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const char* word = words[(state >> 33) % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::strlen(word));
        // About one separator in seventeen is a line break, which varies the text a little.
        out.push_back((state >> 20) % 17 == 0 ? '\n' : ' ');
    }
    out.resize(n);
    return out;
}

bytes make_random(std::size_t n)
{
    bytes out(n);
    std::uint64_t state = 7;
    for (std::size_t i = 0; i < n; i += 8) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Folds the upper bits into the lower ones. The low bits of such a generator have short
        // periods, and the lowest just alternates, so they would leave patterns deflate could use.
        const std::uint64_t value = state ^ (state >> 29);
        // Copies 8 bytes, or what is left at the end: for n = 20 the pieces are 8, 8 and 4.
        std::memcpy(out.data() + i, &value, std::min<std::size_t>(8, n - i));
    }
    return out;
}

// Picks the message for an index, starting over when the pool ends: index 9 gives 9 MiB modulo 8
// MiB, so offset 1 MiB. The pool size must be a multiple of kMessage, or a message near the end
// would reach past it.
const std::uint8_t* message_at(const bytes& pool, std::uint64_t index)
{
    return pool.data() + (index * kMessage) % pool.size();
}

// Result of one codec run. wire_bytes sums the packets handed over, with whatever framing,
// compression and encryption the codec applied.
struct codec_figures
{
    double seconds = 0;
    std::uint64_t wire_bytes = 0;
};

// Every message queued, cut, packed, unpacked and reassembled, one at a
// time (the receiver checks the length of each).
codec_figures run_codecs(const bytes& pool, std::uint64_t messages, bool encrypted)
{
    // Each end has its own crypto manager, as two peers would. The codecs are built on them, so
    // the managers are declared first and destroyed last.
    vellumcrest_crypto_manager sender_crypto(0);
    vellumcrest_crypto_manager receiver_crypto(0);
    sender_crypto.initialize_session();
    receiver_crypto.initialize_session();
    transport_codec sender(sender_crypto, transport_codec::role::client);
    transport_codec receiver(receiver_crypto, transport_codec::role::server);
    sender.reset();
    receiver.reset();
    if (encrypted) {
        // Equal secret and salt give both codecs the same key without a handshake. This happens
        // before the clock starts, so the figures leave out key derivation.
        const auto secret = vc::test::bytes_of_text("bench transport secret");
        const auto salt = vc::test::bytes_of_text("bench salt");
        if (!sender.set_session_key(vc::test::derived_symmetric_key(sender_crypto, 0, secret, salt)) ||
            !receiver.set_session_key(vc::test::derived_symmetric_key(receiver_crypto, 0, secret, salt)))
            fail("set_session_key");
    }
    codec_figures figures;
    const Stopwatch watch;
    for (std::uint64_t i = 0; i < messages; ++i) {
        sender.send(message_at(pool, i), kMessage);
        bool delivered = false;
        // One message yields several packets, one for each successful prepare_send_data. Each is
        // received before the next is prepared, so the sender's work and the receiver's add up on
        // one thread.
        while (sender.prepare_send_data()) {
            const std::uint32_t size = sender.unsent_size();
            std::size_t consumed = 0;
            transport_codec::receive_result result;
            // The receiver must take the packet whole. A partial take would mean the two ends
            // disagree on where packets end.
            if (!receiver.receive(sender.unsent_data(), size, consumed, result) || consumed != size)
                fail("receive");
            // Comes after receive, which reads straight from the sender's buffer; the bytes have
            // to stay in place until then.
            sender.mark_sent(size);
            figures.wire_bytes += size;
            if (result.message_complete) {
                if (result.message.GetSize() != kMessage)
                    fail("message length");
                delivered = true;
            }
        }
        // The message must be complete once the sender has nothing left, so a lost tail shows up
        // here and not as a wrong figure.
        if (!delivered)
            fail("delivery");
    }
    figures.seconds = watch.seconds();
    return figures;
}

// The same with each end on its own thread, as two peers run: the sender
// hands whole packets through a bounded queue (a socket's buffer) to the
// receiver. The slower end sets the pace.
codec_figures run_codec_pipeline(const bytes& pool, std::uint64_t messages, bool encrypted)
{
    vellumcrest_crypto_manager sender_crypto(0);
    vellumcrest_crypto_manager receiver_crypto(0);
    sender_crypto.initialize_session();
    receiver_crypto.initialize_session();
    transport_codec sender(sender_crypto, transport_codec::role::client);
    transport_codec receiver(receiver_crypto, transport_codec::role::server);
    sender.reset();
    receiver.reset();
    if (encrypted) {
        const auto secret = vc::test::bytes_of_text("bench transport secret");
        const auto salt = vc::test::bytes_of_text("bench salt");
        if (!sender.set_session_key(vc::test::derived_symmetric_key(sender_crypto, 0, secret, salt)) ||
            !receiver.set_session_key(vc::test::derived_symmetric_key(receiver_crypto, 0, secret, salt)))
            fail("set_session_key");
    }
    constexpr std::size_t kSlots = 64; // 64 packets: about a socket buffer
    // Each slot has room for the largest packet from the start, so the copies below need no
    // allocation; sizes holds how much of a slot is in use.
    std::vector<bytes> slots(kSlots, bytes(transport_format::kMaximumPacketSize));
    std::vector<std::uint32_t> sizes(kSlots);
    std::mutex mutex;
    std::condition_variable changed;
    // Both counters only grow. Their difference is the number of filled slots and the remainder by
    // kSlots names the slot: packet 70 goes to slot 6. The mutex guards these counters and done,
    // not the slot contents.
    std::uint64_t produced = 0;
    std::uint64_t consumed = 0;
    bool done = false;
    codec_figures figures;

    const Stopwatch watch;
    std::thread receiving([&] {
        std::uint64_t delivered = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return consumed < produced || done; });
            // Equal counters after the wait mean that done is set and the queue is empty. Packets
            // still queued when done is set are therefore handled first.
            if (consumed == produced)
                break;
            const std::size_t slot = consumed % kSlots;
            // The slow part runs without the lock. The slot still belongs to this thread because
            // consumed has not moved on, so the sender cannot reuse it yet.
            lock.unlock();
            std::size_t taken = 0;
            transport_codec::receive_result result;
            if (!receiver.receive(slots[slot].data(), sizes[slot], taken, result) || taken != sizes[slot])
                fail("receive");
            if (result.message_complete) {
                if (result.message.GetSize() != kMessage)
                    fail("message length");
                ++delivered;
            }
            lock.lock();
            // Advancing the counter after receive is what hands the slot back to the sender.
            ++consumed;
            changed.notify_all();
        }
        // Checked after the queue has drained, as this thread sees completed messages but not how
        // many the sender queued.
        if (delivered != messages)
            fail("delivery");
    });
    for (std::uint64_t i = 0; i < messages; ++i) {
        sender.send(message_at(pool, i), kMessage);
        while (sender.prepare_send_data()) {
            std::unique_lock lock(mutex);
            // Waits while all 64 slots are filled. This bound makes a fast sender keep pace with
            // the receiver, as a socket buffer would.
            changed.wait(lock, [&] { return produced - consumed < kSlots; });
            const std::size_t slot = produced % kSlots;
            // Filling the slot needs no lock: the receiver reads no slot until produced has passed
            // it, and that happens below under the lock.
            lock.unlock();
            sizes[slot] = sender.unsent_size();
            std::memcpy(slots[slot].data(), sender.unsent_data(), sizes[slot]);
            figures.wire_bytes += sizes[slot];
            // The packet has been copied into the slot, so the sender's buffer may be reused now.
            sender.mark_sent(sizes[slot]);
            lock.lock();
            ++produced;
            changed.notify_all();
        }
    }
    {
        std::lock_guard lock(mutex);
        // Set under the lock, otherwise the receiver could test the condition just before the
        // change and miss the last wakeup.
        done = true;
        changed.notify_all();
    }
    receiving.join();
    // Read after the join, so the time includes the packets that were still queued when sending
    // ended.
    figures.seconds = watch.seconds();
    return figures;
}

// Deflate alone: each 4 KiB chunk compressed on its own, as the packages do.
double run_deflate(const bytes& pool, std::uint64_t messages)
{
    // Zeroed fields make zlib use its own allocation functions.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("deflateInit2");
    bytes out(compressBound(4096));
    const Stopwatch watch;
    for (std::uint64_t i = 0; i < messages; ++i) {
        const std::uint8_t* message = message_at(pool, i);
        // 4092 bytes a step, the same step run_packages uses. A message of 1048576 bytes gives 256
        // full chunks and a last one of 1024, so 257 in all.
        for (std::uint32_t at = 0; at < kMessage; at += 4092) {
            // Makes each chunk a stream of its own without allocating the state again, so the
            // figure is the cost of compressing, not of setup.
            deflateReset(&stream);
            // next_in is declared without const by default, but deflate only reads from it.
            stream.next_in = const_cast<Bytef*>(message + at);
            stream.avail_in = std::min<std::uint32_t>(4092, kMessage - at);
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            // The output has room for the worst case, so a single call must finish the chunk;
            // anything but Z_STREAM_END is an error.
            if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
                fail("deflate");
        }
    }
    const double seconds = watch.seconds();
    deflateEnd(&stream);
    return seconds;
}

// Where the encrypted figure goes: the packages alone, wrapped and opened
// chunk by chunk as the codec does.
void run_packages(const bytes& pool, std::uint64_t messages, double& wrap_seconds, double& unwrap_seconds)
{
    vellumcrest_crypto_manager crypto(0);
    crypto.initialize_session();
    const auto key = vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("bench package"),
                                                     vc::test::bytes_of_text("bench salt"));
    // Room for one message: 1048576 / 4092 is 256, plus 1 for the short last chunk. The buffers
    // are reused from message to message.
    std::vector<ClearBuffer> packages(kMessage / 4092 + 1);
    wrap_seconds = 0;
    unwrap_seconds = 0;
    std::uint64_t sequence = 0;
    for (std::uint64_t i = 0; i < messages; ++i) {
        const std::uint8_t* message = message_at(pool, i);
        // Numbers run on across messages, and a package must be opened with the number it was
        // wrapped with. Here the value before this message is kept: package k has first + k + 1,
        // so the second message starts from 257 and uses 258 to 514.
        const std::uint64_t first = sequence;
        Stopwatch watch;
        std::size_t n = 0;
        // A whole message is wrapped before any of it is opened, so the two times are kept apart
        // with one pair of clock readings per message.
        for (std::uint32_t at = 0; at < kMessage; at += 4092, ++n)
            crypto.wrap_package(key, true, false, ++sequence, message + at,
                                std::min<std::uint32_t>(4092, kMessage - at), packages[n]);
        wrap_seconds += watch.seconds();
        watch.restart();
        ClearBuffer opened;
        for (std::size_t k = 0; k < n; ++k)
            if (!crypto.unwrap_package(key, first + k + 1, packages[k].GetData(), packages[k].GetSize(),
                                       opened))
                fail("unwrap_package");
        unwrap_seconds += watch.seconds();
    }
}

// Runs each measurement on one kind of content. Deflate comes first because its rate is the base
// that the four codec figures are compared with.
void report(const char* content, const bytes& pool, std::uint64_t messages)
{
    const double total = static_cast<double>(messages) * kMessage;
    std::printf("%s:\n", content);
    const double deflate_seconds = run_deflate(pool, messages);
    const double deflate_rate = vc::test::print_rate("deflate alone, 4 KiB chunks", total, deflate_seconds);
    const codec_figures plain = run_codecs(pool, messages, false);
    vc::test::print_rate("one thread, unencrypted", total, plain.seconds, "deflate alone", deflate_rate);
    const codec_figures sealed = run_codecs(pool, messages, true);
    vc::test::print_rate("one thread, encrypted", total, sealed.seconds, "deflate alone", deflate_rate);
    const codec_figures plain_pipeline = run_codec_pipeline(pool, messages, false);
    vc::test::print_rate("two threads, unencrypted", total, plain_pipeline.seconds, "deflate alone",
                         deflate_rate);
    const codec_figures sealed_pipeline = run_codec_pipeline(pool, messages, true);
    vc::test::print_rate("two threads, encrypted", total, sealed_pipeline.seconds, "deflate alone",
                         deflate_rate);
    double wrap_seconds = 0;
    double unwrap_seconds = 0;
    run_packages(pool, messages, wrap_seconds, unwrap_seconds);
    vc::test::print_rate("  of which wrap_package", total, wrap_seconds);
    vc::test::print_rate("  of which unwrap_package", total, unwrap_seconds);
    // Taken from the one-thread runs. If 256 MiB of messages went out as 128 MiB of packets, the
    // figure would be 0.500; above 1 the framing costs more than compression saves.
    std::printf("    wire bytes per message byte: unencrypted %.3f, encrypted %.3f\n",
                plain.wire_bytes / total, sealed.wire_bytes / total);
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    // strtoull gives 0 for text that is no number, and 0 is refused because the rates and the wire
    // figure divide by the total.
    const std::uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    if (mebibytes == 0)
        fail("size");
    std::printf("transport codec: %llu MiB in 1 MiB messages, sender -> receiver in memory\n",
                static_cast<unsigned long long>(mebibytes));
    // The size in MiB is passed as the message count, which works because one message is exactly 1
    // MiB. Each pool is a temporary, so the text is freed before the random bytes are made.
    report("text (compresses to about a third)", make_text(kPool), mebibytes);
    report("random bytes (incompressible)", make_random(kPool), mebibytes);
    std::printf("peak RSS: %ld KiB\n", peak_rss_kib());
    return 0;
}
