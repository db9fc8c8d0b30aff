#pragma once
// Registers the serialized classes of the local database (its index) with
// the engine's object builder.
void register_database_classes();
