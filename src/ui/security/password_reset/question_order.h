#pragma once
// A fresh random order of the policy's questions for each opening of the
// enrolment dialog: a permutation of 0 .. count - 1 drawn from the engine.
// False while the engine is not ready.
#include <cstdint>
#include <vector>

namespace vc::shell {
class EnginePort;
}

namespace vc::security {

bool PermuteResetQuestions(vc::shell::EnginePort& engine, std::int32_t count, std::vector<std::int32_t>& out);

} // namespace vc::security
