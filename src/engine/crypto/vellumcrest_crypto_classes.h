#pragma once
// Registers the serialized key objects of the crypto layer (hashed pass
// phrase, pass-phrase key, master keys and their recovery splits, key sets,
// signatures, shared keys) with the engine's object builder.
void register_crypto_classes();
