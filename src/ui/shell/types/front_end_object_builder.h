#pragma once
// The object builder of the user interface: a new, default-constructed object
// of one of its own classes for a class tag, which the serializer then fills.
// The engine gets it as its object-builder callback and calls it whenever it
// reads an object of a front-end tag (options, documents, messages, backup
// jobs, chats, the office policy, export and inter-office files).
//
// Tags come from the server and from files, so a tag outside the table, or
// one whose area has not registered its class yet, is refused: the reason is
// logged and thrown as vellumcrest_serialization_exception, and the reader
// refuses that object (or its batch). Each area registers its constructors
// in RegisterFrontEndClasses (front_end_object_builder.cpp) when it lands.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "ui/shell/types/front_end_class_tags.h"

#include <cstdint>
#include <memory>

std::unique_ptr<vellumcrest_serialized_object> VellumcrestFrontEndObjectBuilder(std::uint32_t class_tag);

// True when the builder makes objects of the tag now.
bool IsFrontEndClassRegistered(std::uint32_t class_tag);
