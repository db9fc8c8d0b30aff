/*
 * Draws random names until one is free and moves the file there. Only a taken name leads to
 * another draw; other errors end the search at once.
 */
#include "ui/shell/secure_delete/random_rename.h"

#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/wipe_random.h"

#include <cerrno>
#include <utility>

namespace vc::shell {

int RenameToRandomName(const std::string& from, const std::string& before, std::size_t length,
                       const std::string& after, int attempts, WipeRandom& random, std::string& to)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string candidate = before + random.Name(length) + after;
        const int error = RenameNoReplace(from, candidate);
        if (error == EEXIST)
            continue;
        if (error == 0)
            to = std::move(candidate);
        return error;
    }
    // Also the answer when attempts is 0; the caller's name is unchanged.
    return EEXIST;
}

} // namespace vc::shell
