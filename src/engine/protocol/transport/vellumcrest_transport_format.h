#pragma once
// The sizes of the transport's byte formats, shared by the sender, the
// receiver, the tests and the fuzz targets. All integers on the wire are
// little-endian.
//
// Packet (one per chunk):
//   offset  size  field
//   0       4     total packet size, this field included (at most 8192)
//   4       n     an unencrypted package's checksum and chunk, or the rest of
//                 an encrypted package of the crypto manager
// A packet whose size field is 0 and that has nothing behind it is the
// keep-alive probe (server to client) or its answer (client to server); it
// carries no sequence number and is not counted.
//
// Unencrypted package:
//   0       4     n + 8
//   4       4     Adler-32 (start 1) of the chunk
//   8       n     the chunk
//
// Chunk:
//   0       4     message id in bits 0-30; bit 31 set on a message's last chunk
//   4       1..   the next bytes of the message's bytes: a u32 message length,
//                 then the message; the first chunk starts with that length
#include <cstdint>

namespace transport_format {

inline constexpr std::uint32_t kMaximumPacketSize = 8192;
inline constexpr std::uint32_t kPacketSizeField = 4;
inline constexpr std::uint32_t kUnencryptedHeaderSize = 8;
// The chunk size the sender cuts; the receiver takes any chunk that fits a
// packet.
inline constexpr std::uint32_t kChunkCapacity = 4096;
inline constexpr std::uint32_t kChunkHeaderSize = 4;
inline constexpr std::uint32_t kMessageLengthField = 4;
inline constexpr std::uint32_t kLastChunkBit = 0x80000000u;
inline constexpr std::uint32_t kMessageIdMask = 0x7FFFFFFFu;
// The bytes a message may gather (its length field included).
inline constexpr std::uint32_t kMaximumGathered = 0x800000;
inline constexpr std::uint32_t kMaximumMessageLength = kMaximumGathered - kMessageLengthField;

// What a peer may make the receiver hold in messages of which only some
// chunks have arrived.
inline constexpr std::uint64_t kMaximumPartialBytes = 16u * 1024 * 1024;
inline constexpr std::uint32_t kMaximumPartialMessages = 1024;

} // namespace transport_format
