#pragma once
// The secret store the program runs with: the desktop keychain when it
// answers at start, otherwise none. Deciding once spares every later login
// the keychain's wait for an answer that does not come; the connect dialog
// then offers "Remember Password" only where the keychain answered.
#include "ui/shell/ports/secret_store.h"

#include <memory>

namespace vc::shell {

// The keychain itself when it answers now, otherwise a NoSecretStore.
std::unique_ptr<SecretStore> ChooseSecretStore(std::unique_ptr<SecretStore> keychain);

// ChooseSecretStore on the desktop's KeychainSecretStore.
std::unique_ptr<SecretStore> MakeProgramSecretStore();

} // namespace vc::shell
