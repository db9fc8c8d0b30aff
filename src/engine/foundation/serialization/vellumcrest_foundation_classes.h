#pragma once
// Registers the serializable classes of the foundation (ClearBuffer,
// ObfuscatedString) with the engine's object builder.
void register_foundation_classes();
