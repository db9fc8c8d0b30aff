#pragma once
// Registers the wire message classes with the engine's object builder.
void register_protocol_classes();
