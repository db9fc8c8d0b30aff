#pragma once
// Registers the serializable classes of the storage layer (the datastore's
// saved index) with the engine's object builder.
void register_storage_classes();
