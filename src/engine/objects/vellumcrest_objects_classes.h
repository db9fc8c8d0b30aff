#pragma once
// Registers the record classes of the object model with the engine's object
// builder.
void register_objects_classes();
