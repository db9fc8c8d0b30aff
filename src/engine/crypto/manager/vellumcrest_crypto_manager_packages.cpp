// Encrypted packages of vellumcrest_crypto_manager: the engine's one
// authenticated, encrypted byte format.
//
//   offset   size  field (integers little-endian)
//   0        4     total size of the package
//   4        1     format: curve index (bits 0-5), 0x40 salted, 0x80 compressed
//   5        16    IV
//   21       D     HMAC (D = digest size of the key's curve) over the encrypted
//                  part followed by the 64-bit sequence number
//   21 + D   rest  encrypted part: [16-byte salt] pad length p, p pad bytes,
//                  4-byte plain length, data (the bytes or their zlib stream);
//                  a whole number of 16-byte blocks
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_zlib_memory.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"

#include <cstring>
#include <string>
#include <string_view>
#include <zlib.h>

using manager = vellumcrest_crypto_manager;
using namespace vc::crypto_calls;

namespace {

constexpr std::uint32_t kHeaderSize = 21; // size field, format byte, IV
constexpr std::uint32_t kSaltSize = 16;
constexpr std::uint8_t kSaltedFlag = 0x40;
constexpr std::uint8_t kCompressedFlag = 0x80;
constexpr std::uint8_t kCurveMask = 0x3F;
// Inputs of this size or less are never compressed.
constexpr std::uint32_t kCompressionThreshold = 128;
// Deflate never expands data by more than this factor, so a plain length
// beyond it can only be a lie of the package.
constexpr std::uint64_t kMaximumInflation = 1032;

// A block from ClearBuffer::AllocateBlock that is zeroed and freed unless
// released to the caller.
class owned_block
{
public:
    explicit owned_block(std::uint32_t size) : block_(ClearBuffer::AllocateBlock(size)), size_(size) {}
    owned_block(const owned_block&) = delete;
    owned_block& operator=(const owned_block&) = delete;
    ~owned_block() { ClearBuffer::ReleaseBlock(block_, size_); }
    std::uint8_t* get() const { return block_; }
    std::uint8_t* release()
    {
        std::uint8_t* const block = block_;
        block_ = nullptr;
        return block;
    }

private:
    std::uint8_t* block_;
    std::uint32_t size_;
};

// The HMAC of a package: the encrypted part, then the sequence number.
void package_hmac(ZHandle context, ZHandle key, std::uint32_t hash_id, const std::uint8_t* part,
                  std::uint32_t part_size, std::uint64_t sequence, std::uint8_t* mac, std::uint32_t mac_size,
                  const char* function)
{
    ZHandle state = Z_INVALID_HANDLE;
    check_result(Z_HMAC_Init(context, key, hash_id, &state), function);
    check_result(Z_HMAC_Update(context, state, part, part_size), function);
    std::uint8_t sequence_field[8];
    vc::store_le64(sequence_field, sequence);
    check_result(Z_HMAC_Update(context, state, sequence_field, sizeof sequence_field), function);
    const auto call = [&](std::uint8_t* out, std::uint32_t* length) {
        return Z_HMAC_Final(context, state, out, length);
    };
    // The tag's size is known (the curve's digest size), so one call fills it
    // without asking first: a library that would write any other size still
    // fails fill_exactly, fatally, as a wrong answer to the question did.
    fill_exactly(call, mac, mac_size, function);
}

// AES over the part, in place when input == output.
void package_aes(bool encrypt, ZHandle context, ZHandle key, const std::uint8_t* iv,
                 const std::uint8_t* input, std::uint8_t* output, std::uint32_t size, const char* function)
{
    ZHandle state = Z_INVALID_HANDLE;
    check_result((encrypt ? Z_AES_Encrypt_Init : Z_AES_Decrypt_Init)(context, Z_AES_MODE_CTR, key, iv,
                                                                     Z_AES_IV_LENGTH, &state),
                 function);
    if (size > 0) {
        const auto update = encrypt ? Z_AES_Encrypt_Update : Z_AES_Decrypt_Update;
        const auto call = [&](std::uint8_t* out, std::uint32_t* length) {
            return update(context, state, input, size, out, length);
        };
        // CTR writes as many bytes as it takes in: filled without asking
        // first, as the tag is.
        fill_exactly(call, output, size, function);
    }
    check_result((encrypt ? Z_AES_Encrypt_End : Z_AES_Decrypt_End)(context, state), function);
}

// compress2 at the default level, with one deflate state per thread kept
// between calls: setting a state up costs far more than compressing a packet
// (it allocates and clears some 270 KB), and the transport wraps every packet.
// The output is the same as compress2's. The state's memory is wiped when it
// is freed.
class package_deflater
{
public:
    package_deflater() = default;
    package_deflater(const package_deflater&) = delete;
    package_deflater& operator=(const package_deflater&) = delete;
    ~package_deflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }

    int compress(std::uint8_t* out, uLongf* out_size, const std::uint8_t* in, std::uint32_t in_size)
    {
        int result = Z_OK;
        if (!ready_) {
            stream_ = z_stream{};
            UseWipingZlibMemory(stream_);
            result = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
            if (result != Z_OK)
                return result;
            ready_ = true;
        } else if ((result = deflateReset(&stream_)) != Z_OK) {
            return result;
        }
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = in_size;
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(*out_size);
        result = deflate(&stream_, Z_FINISH);
        *out_size = stream_.total_out;
        // Drop the pointers to the caller's bytes; the window is overwritten
        // by the next packet or wiped when the thread ends.
        stream_.next_in = Z_NULL;
        stream_.next_out = Z_NULL;
        if (result == Z_STREAM_END)
            return Z_OK;
        return result == Z_OK ? Z_BUF_ERROR : result;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

int compress_package_data(std::uint8_t* out, uLongf* out_size, const std::uint8_t* in, std::uint32_t in_size)
{
    thread_local package_deflater deflater;
    return deflater.compress(out, out_size, in, in_size);
}

// uncompress with one inflate state per thread kept between calls (setting
// one up allocates some 7 KB, and wiping it when freed costs as much again,
// against a few hundred bytes of header to inflate); the same results as
// zlib's uncompress (a stream that does not fill the output exactly ends in
// Z_OK with a shorter size, Z_DATA_ERROR or Z_BUF_ERROR). The state's memory
// is wiped when it is freed; in between it keeps no pointer to the caller's
// bytes.
class package_inflater
{
public:
    package_inflater() = default;
    package_inflater(const package_inflater&) = delete;
    package_inflater& operator=(const package_inflater&) = delete;
    ~package_inflater() { drop(); }

    int uncompress(std::uint8_t* out, uLongf* out_size, const std::uint8_t* in, std::uint32_t in_size)
    {
        int result = Z_OK;
        if (!ready_) {
            stream_ = z_stream{};
            UseWipingZlibMemory(stream_);
            stream_.next_in = Z_NULL;
            stream_.avail_in = 0;
            if ((result = inflateInit(&stream_)) != Z_OK)
                return result;
            ready_ = true;
        } else if ((result = inflateReset(&stream_)) != Z_OK) {
            return result;
        }
        std::uint8_t spare[1];
        const bool room = *out_size > 0;
        std::uint32_t left = 0;
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = in_size;
        stream_.next_out = room ? out : spare;
        stream_.avail_out = room ? static_cast<std::uint32_t>(*out_size) : 1;
        // One finishing call: the output has room for the whole package, so zlib
        // keeps no sliding window (32 KiB to allocate, fill and wipe per
        // package). A stream that cannot finish ends in Z_BUF_ERROR, as the last
        // of zlib's own calls does.
        result = inflate(&stream_, Z_FINISH);
        if (room)
            *out_size = stream_.total_out;
        else if (stream_.total_out > 0 && result == Z_BUF_ERROR)
            left = 1;
        const std::uint32_t out_left = stream_.avail_out;
        stream_.next_in = Z_NULL;
        stream_.avail_in = 0;
        stream_.next_out = Z_NULL;
        stream_.avail_out = 0;
        spare[0] = 0;
        if (result == Z_STREAM_END)
            return Z_OK;
        // A stream that did not end may have made zlib set a window up with
        // some of its bytes: the state goes, wiped, and the next call starts a
        // fresh one.
        drop();
        if (result == Z_NEED_DICT)
            return Z_DATA_ERROR;
        if (result == Z_BUF_ERROR && left + out_left > 0)
            return Z_DATA_ERROR;
        return result;
    }

private:
    void drop()
    {
        if (ready_)
            inflateEnd(&stream_);
        ready_ = false;
    }

    z_stream stream_{};
    bool ready_ = false;
};

int uncompress_package_data(std::uint8_t* out, uLongf* out_size, const std::uint8_t* in,
                            std::uint32_t in_size)
{
    thread_local package_inflater inflater;
    return inflater.uncompress(out, out_size, in, in_size);
}

vc::Status refuse_package(std::string_view reason)
{
    std::string detail = "can't unwrap package: ";
    detail.append(reason);
    return vc::refuse("vellumcrest_crypto_manager::unwrap_package", detail);
}

} // namespace

void manager::wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt,
                           std::uint64_t sequence, const std::uint8_t* bytes, std::uint32_t length,
                           std::uint8_t*& package, std::uint32_t& package_length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::wrap_package";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* record = check_reference(key, kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    const std::int32_t curve_index = parent->curve_index;
    if (curve_index < 0 || curve_index > kCurveMask)
        VC_FATAL(kFunction);
    check_curve_index(curve_index, kFunction);
    if (bytes == nullptr && length > 0)
        VC_FATAL(kFunction);
    const curve_entry& curve = curve_table[curve_index];

    if (length <= kCompressionThreshold)
        compress = false;

    // The data: the caller's bytes, or their zlib stream in a scratch block.
    const std::uint8_t* data = bytes;
    std::uint32_t data_size = length;
    std::unique_ptr<owned_block> scratch;
    if (compress) {
        const std::uint64_t wanted = static_cast<std::uint64_t>(length) + (length + 999ull) / 1000 + 12;
        const std::uint64_t room = std::max<std::uint64_t>(wanted, compressBound(length));
        if (room > 0xFFFFFFFFull)
            VC_FATAL(kFunction);
        scratch = std::make_unique<owned_block>(static_cast<std::uint32_t>(room));
        uLongf compressed = static_cast<uLongf>(room);
        const int result = compress_package_data(scratch->get(), &compressed, bytes, length);
        if (result != Z_OK)
            VC_FATAL_CODE(kFunction, result);
        // Data that deflate does not shrink (already compressed or encrypted)
        // goes as it is: the receiver then copies instead of inflating.
        if (compressed < length) {
            data = scratch->get();
            data_size = static_cast<std::uint32_t>(compressed);
        } else {
            compress = false;
        }
    }
    const auto format =
        static_cast<std::uint8_t>(curve_index | (compress ? kCompressedFlag : 0) | (salt ? kSaltedFlag : 0));

    ClearBuffer iv;
    make_iv(iv);
    const std::uint32_t salt_size = salt ? kSaltSize : 0;
    const std::uint32_t pad = (16 - ((salt_size + 5 + data_size) % 16)) % 16;
    const std::uint32_t digest = curve.digest_size;
    const std::uint64_t total = 26ull + digest + salt_size + pad + data_size;
    if (total > 0xFFFFFFFFull)
        VC_FATAL(kFunction);
    const auto total_size = static_cast<std::uint32_t>(total);

    owned_block out(total_size);
    std::uint8_t* const p = out.get();
    vc::store_le32(p, total_size);
    p[4] = format;
    std::memcpy(p + 5, iv.GetData(), Z_AES_IV_LENGTH);
    std::uint8_t* const mac = p + kHeaderSize;
    std::uint8_t* const part = mac + digest;
    const std::uint32_t part_size = total_size - kHeaderSize - digest;
    std::uint8_t* at = part;
    if (salt) {
        make_pseudorandom_bytes(kSaltSize, true, at);
        at += kSaltSize;
    }
    *at++ = static_cast<std::uint8_t>(pad);
    if (pad > 0) {
        make_pseudorandom_bytes(pad, true, at);
        at += pad;
    }
    vc::store_le32(at, length);
    at += 4;
    if (data_size > 0)
        std::memcpy(at, data, data_size);

    package_aes(true, parent->context, record->key, iv.GetData(), part, part, part_size, kFunction);
    package_hmac(parent->context, record->key, curve.hash_id, part, part_size, sequence, mac, digest,
                 kFunction);

    package_length = total_size;
    package = out.release();
}

vc::Status manager::unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                                   const std::uint8_t* package, std::uint32_t length, std::uint8_t*& data,
                                   std::uint32_t& data_length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::unwrap_package";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* record = check_reference(key, kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    return unwrap_package(*parent, record->key, sequence, package, length, data, data_length);
}

vc::Status manager::unwrap_package(const asymmetric_key_data& parent, ZHandle key, std::uint64_t sequence,
                                   const std::uint8_t* package, std::uint32_t length, std::uint8_t*& data,
                                   std::uint32_t& data_length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::unwrap_package";
    CriticalSectionLock hold(&lock_);
    data = nullptr;
    data_length = 0;
    check_curve_index(parent.curve_index, kFunction);
    if (package == nullptr && length > 0)
        VC_FATAL(kFunction);
    const curve_entry& curve = curve_table[parent.curve_index];
    const std::uint32_t digest = curve.digest_size;

    if (length < 4)
        return refuse_package("missing package size");
    if (vc::load_le32(package) != length)
        return refuse_package("invalid package size");
    if (length < 5)
        return refuse_package("missing format");
    const std::uint8_t format = package[4];
    if ((format & kCurveMask) > 2)
        return refuse_package("invalid format");
    if (length - 5 < Z_AES_IV_LENGTH)
        return refuse_package("missing initialization vector");
    if (length - kHeaderSize < digest)
        return refuse_package("missing hmac");
    const std::uint32_t part_size = length - kHeaderSize - digest;
    const bool salted = (format & kSaltedFlag) != 0;
    const bool compressed = (format & kCompressedFlag) != 0;
    if (salted && part_size < kSaltSize)
        return refuse_package("missing salt");
    if (part_size % 16 != 0)
        return refuse_package("invalid encrypted buffer size");

    // A private copy: the bytes that pass the HMAC are the bytes decrypted.
    ClearBuffer copy(part_size, package + kHeaderSize + digest);
    std::uint8_t* const part = copy.GetData();
    ClearBuffer expected;
    expected.SetSize(digest);
    package_hmac(parent.context, key, curve.hash_id, part, part_size, sequence, expected.GetData(), digest,
                 kFunction);
    if (!digests_equal(expected.GetData(), package + kHeaderSize, digest))
        return refuse_package("invalid hmac");

    package_aes(false, parent.context, key, package + 5, part, part, part_size, kFunction);

    std::uint32_t left = part_size - (salted ? kSaltSize : 0);
    const std::uint8_t* at = part + (salted ? kSaltSize : 0);
    if (left < 1)
        return refuse_package("missing pad");
    const std::uint32_t pad = *at++;
    --left;
    if (left < pad)
        return refuse_package("missing pad data");
    at += pad;
    left -= pad;
    if (left < 4)
        return refuse_package("invalid encrypted buffer size");
    const std::uint32_t plain_length = vc::load_le32(at);
    at += 4;
    left -= 4;
    if (left < 1)
        return refuse_package("invalid data size");

    if (compressed) {
        // Refused before allocating: an authenticated but lying plain length
        // must not make us reserve gigabytes that the stream cannot fill.
        if (plain_length > static_cast<std::uint64_t>(left) * kMaximumInflation)
            return refuse_package("unexpected data size");
        owned_block out(plain_length);
        uLongf produced = plain_length;
        const int result = uncompress_package_data(out.get(), &produced, at, left);
        if (result != Z_OK)
            return refuse_package("uncompress error (" + std::to_string(result) + ")");
        if (produced != plain_length)
            return refuse_package("unexpected data size");
        data = out.release();
    } else {
        if (left != plain_length)
            return refuse_package("invalid non-compressed buffer size");
        owned_block out(plain_length);
        std::memcpy(out.get(), at, plain_length);
        data = out.release();
    }
    data_length = plain_length;
    return vc::Status::ok();
}

void manager::wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt,
                           std::uint64_t sequence, const std::uint8_t* bytes, std::uint32_t length,
                           ClearBuffer& package)
{
    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    wrap_package(key, compress, salt, sequence, bytes, length, block, size);
    package.Attach(size, block);
}

vc::Status manager::unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                                   const std::uint8_t* package, std::uint32_t length, ClearBuffer& data)
{
    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    vc::Status status = unwrap_package(key, sequence, package, length, block, size);
    if (!status) {
        data.Empty();
        return status;
    }
    data.Attach(size, block);
    return vc::Status::ok();
}
