/*
 * Registers eight serializable classes with the engine serializer, all under the crypto layer, and
 * does nothing else: no key or session is touched.
 */
#include "engine/crypto/vellumcrest_crypto_classes.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

void register_crypto_classes()
{
    using builder = vellumcrest_engine_serializer;
    constexpr engine_layer kLayer = engine_layer::crypto;
    builder::register_class<vellumcrest_hashed_passphrase>(kLayer);
    builder::register_class<vellumcrest_passphrase_key>(kLayer);
    builder::register_class<vellumcrest_master_keys>(kLayer);
    // The master keys carry objects of the next two classes in their lists, so these are
    // registered beside their owner.
    builder::register_class<vellumcrest_distributed_other_half>(kLayer);
    builder::register_class<vellumcrest_master_key_split>(kLayer);
    builder::register_class<vellumcrest_key_set>(kLayer);
    builder::register_class<vellumcrest_digital_signature>(kLayer);
    // This class is nested in the crypto manager, hence the include of the manager's header.
    builder::register_class<vellumcrest_crypto_manager::shared_key>(kLayer);
}
