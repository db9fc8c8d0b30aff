#pragma once
// Writes a stream's chunks to a local file, optionally with the metadata
// trailer behind the content. An existing file at the path, and a partial
// file on Abort, go to secure deletion rather than being overwritten in place;
// a symbolic link at the path when the file is created is never followed (the
// output fails instead).
// A failure of the file system is logged and kept as failure(). Every file
// operation goes through the given FileSystem (the real one by default); the
// secure deletion hook is the one exception, as it takes paths.
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "platform/vc_file.h"

#include <string>

class FileOutputStream : public OutputStream
{
public:
    // `path` is a local file-system path. Without an open `file`, an existing
    // file at the path is handed to secure deletion at once and the file is
    // created by the first AppendData (or by SetEndOfData when no data comes).
    // The stream writes from the start of a given file on.
    FileOutputStream(std::string path, bool secure_folder, bool write_metadata, vc::platform::File file,
                     vc::platform::FileSystem& file_system = vc::platform::real_file_system());
    // Closes the file; wipes the path text.
    ~FileOutputStream() override;

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    bool SetEndOfData() override;
    void Abort() override;

private:
    bool Open(const char* method);
    bool WritePlaceholder();
    bool WriteMetadata();
    // Writes at the stream's position and moves it on; 0 or the errno value.
    int Write(const void* data, std::size_t size);

    bool secure_folder_;
    bool placeholder_pending_;
    bool trailer_pending_;
    std::string path_;
    vc::platform::FileSystem& file_system_;
    vc::platform::File file_;
    std::uint64_t position_ = 0;
    bool opened_ = false;
    bool given_file_failed_ = false;
};
