#pragma once
// The random bytes of a password archive come from the session's engine. The
// writer runs on the archive wizard's worker thread, one archive at a time,
// and reaches the engine through one process-wide pointer that
// BuildPasswordArchive sets for the build and clears after it.
#include <cstdint>

namespace vc::shell {
class EnginePort;
}

namespace vc::backup {

// count bytes from the engine's generator into out (not all zero when asked);
// false when no engine is set or the engine refuses.
bool ArchiveRandomBytes(std::uint32_t count, bool non_zero, std::uint8_t* out);

// Sets the engine ArchiveRandomBytes draws from for its lifetime.
class ScopedArchiveEngine
{
public:
    explicit ScopedArchiveEngine(vc::shell::EnginePort& engine);
    ~ScopedArchiveEngine();
    ScopedArchiveEngine(const ScopedArchiveEngine&) = delete;
    ScopedArchiveEngine& operator=(const ScopedArchiveEngine&) = delete;
};

} // namespace vc::backup
