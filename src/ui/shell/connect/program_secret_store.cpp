#include "ui/shell/connect/program_secret_store.h"

#include "ui/shell/connect/keychain_secret_store.h"

namespace vc::shell {

// Nothing is logged on the way: the trace log is not open yet at start, and
// the connect dialog shows the choice by its "Remember Password" box.
std::unique_ptr<SecretStore> ChooseSecretStore(std::unique_ptr<SecretStore> keychain)
{
    if (keychain->IsAvailable())
        return keychain;
    return std::make_unique<NoSecretStore>();
}

std::unique_ptr<SecretStore> MakeProgramSecretStore()
{
    return ChooseSecretStore(std::make_unique<KeychainSecretStore>());
}

} // namespace vc::shell
