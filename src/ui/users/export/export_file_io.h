#pragma once
// The file half of the users and share-groups export files: one serialized
// container written in one piece, and read back whole. Each failure writes
// one trace-log line named after the routine ("<routine>: open file failed -
// <system text>", "... write file failed", "... get file length failed",
// "... read file failed", "... invalid file format") and answers false. The
// file is closed on every path.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>

// Serializes the container first, then creates or replaces the file and
// writes it in one write. A failed write leaves the partly written file.
bool StoreExportFile(vellumcrest_serialized_object& container, const std::string& path, const char* routine);

// Reads the whole file (below 0x7FFFFFFF bytes) and then the envelope and an
// object of the expected class through the front-end object builder; any
// refusal of the serializer is caught and logged.
bool LoadExportFile(const std::string& path, std::uint32_t expected_class_tag, const char* routine,
                    std::unique_ptr<vellumcrest_serialized_object>& out);
