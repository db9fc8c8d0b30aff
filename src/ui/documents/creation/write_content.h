#pragma once
// Writes a document's generated content into the file it is created from.
#include <cstddef>

// Writes all size bytes at data, however the kernel splits the writes, then
// moves the descriptor back to the start so the upload reads the whole file;
// false on any error.
bool WriteContentAndRewind(int fd, const char* data, std::size_t size);
