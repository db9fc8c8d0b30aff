/*
 * Routes requests for random bytes to the engine set by the scoped object alive at the time.
 */
#include "ui/backup/archive/archive_random.h"

#include "ui/shell/ports/engine_port.h"

#include <atomic>

namespace vc::backup {
namespace {

std::atomic<vc::shell::EnginePort*> g_archive_engine{nullptr};

} // namespace

bool ArchiveRandomBytes(std::uint32_t count, bool non_zero, std::uint8_t* out)
{
    vc::shell::EnginePort* const engine = g_archive_engine.load();
    return engine != nullptr && engine->generate_random(count, non_zero, out);
}

ScopedArchiveEngine::ScopedArchiveEngine(vc::shell::EnginePort& engine)
{
    g_archive_engine.store(&engine);
}

// Resets to null, not to an earlier engine, so two scopes must not overlap.
ScopedArchiveEngine::~ScopedArchiveEngine()
{
    g_archive_engine.store(nullptr);
}

} // namespace vc::backup
