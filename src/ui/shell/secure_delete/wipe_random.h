#pragma once
// The wipe generator: random names for files and folders on their way out
// and the bytes that overwrite a file. It is reseeded at every session start
// from the engine's random bytes and mixed with the system's own, so a weak
// seed never makes two sessions draw the same names. Safe from any thread.
//
// The names only hide what a folder or file was called; the overwrite only
// has to differ from the content. Neither is a key.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace vc::shell {

class WipeRandom
{
public:
    WipeRandom();

    void Seed(const std::uint8_t* bytes, std::size_t count);
    // length lower-case letters and digits.
    std::string Name(std::size_t length);
    void Fill(std::uint8_t* buffer, std::size_t count);

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

} // namespace vc::shell
