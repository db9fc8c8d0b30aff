#pragma once
// The base of every class that travels in the engine's binary format, the
// exception that reports malformed input, and the object-builder signature.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class vellumcrest_serializer;

// Thrown by value when serialized input is malformed. It carries the reason
// the code that threw wrote to the trace log (the most specific line of a
// refused read; the lines logged while the exception unwinds only add where
// it happened).
class vellumcrest_serialization_exception
{
public:
    explicit vellumcrest_serialization_exception(std::string reason) : reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

class vellumcrest_serialized_object
{
public:
    vellumcrest_serialized_object() = default;
    vellumcrest_serialized_object(const vellumcrest_serialized_object&) = default;
    vellumcrest_serialized_object& operator=(const vellumcrest_serialized_object&) = default;
    virtual ~vellumcrest_serialized_object() = default;

    // Names the class in the format; unique per class and never 0.
    virtual std::uint32_t get_class_tag() const = 0;
    // The oldest class version a reader of this class accepts.
    virtual std::uint32_t get_minimum_class_version() const = 0;
    // The version every writer writes; never 0.
    virtual std::uint32_t get_class_version() const = 0;
    // Visits the fields in a fixed order; the same code writes and reads, the
    // serializer decides the direction.
    virtual void bufferize(vellumcrest_serializer& serializer) = 0;

    // The class version this instance was last read with (0 when never read).
    // Readers set it before bufferize so that older layouts can be chosen.
    std::uint32_t version = 0;
};

// Creates a new, default-constructed object for a class tag, owned by the
// caller. Throws vellumcrest_serialization_exception for a tag it does not know.
using vellumcrest_object_builder =
    std::unique_ptr<vellumcrest_serialized_object> (*)(std::uint32_t class_tag);
