#pragma once
// Records every secure release while it is alive: the block, the length that
// was zeroed, and whether only zeros were left when the observer saw it.
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vc::test {

struct SecureRelease
{
    const void* block;
    std::size_t length;
    bool zeroed;
};

class SecureReleaseRecorder
{
public:
    SecureReleaseRecorder()
    {
        releases().clear();
        vc::platform::set_secure_release_observer(&observe);
    }
    ~SecureReleaseRecorder() { vc::platform::set_secure_release_observer(nullptr); }
    SecureReleaseRecorder(const SecureReleaseRecorder&) = delete;
    SecureReleaseRecorder& operator=(const SecureReleaseRecorder&) = delete;

    const std::vector<SecureRelease>& seen() const { return releases(); }

    // True when the block was released with exactly this length, zeroed.
    bool saw_zeroed(const void* block, std::size_t length) const
    {
        return std::any_of(releases().begin(), releases().end(), [&](const SecureRelease& release) {
            return release.block == block && release.length == length && release.zeroed;
        });
    }
    bool all_zeroed() const
    {
        return std::all_of(releases().begin(), releases().end(),
                           [](const SecureRelease& release) { return release.zeroed; });
    }

private:
    static void observe(const void* block, std::size_t length)
    {
        const auto* bytes = static_cast<const unsigned char*>(block);
        const bool zeroed = std::all_of(bytes, bytes + length, [](unsigned char byte) { return byte == 0; });
        releases().push_back({block, length, zeroed});
    }
    static std::vector<SecureRelease>& releases()
    {
        static std::vector<SecureRelease> value;
        return value;
    }
};

} // namespace vc::test
