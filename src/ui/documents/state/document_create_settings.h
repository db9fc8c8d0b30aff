#pragma once
// How the documents of one creation, import or inter-office copy job are
// made: the name, folders, texts and share list every new document gets,
// and the upload options of its first version. The document state stores
// one with every file iterator and copy job (the creation wizard's record).
//
// Stored form, embedded in the state without a class header: name (string),
// folders (string list), status, description, first version description
// (strings), request read receipt (bool), share list (embedded object),
// users stamp (u64 varint), keep locked after upload, third upload option,
// secure delete source files (bool each).
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_serializer;

struct DocumentCreateSettings
{
    // Empty for imports, where each file names its document.
    std::string name;
    std::vector<std::string> folders;
    std::string status;
    std::string description;
    std::string first_version_description;
    bool request_read_receipt = false;
    vellumcrest_object_share_list share_list;
    // Taken from the local users information when the settings were made;
    // handed to every creation request made from them.
    std::uint64_t users_stamp = 0;
    bool keep_locked_after_upload = false;
    // The third option flag of the upload request (the transfer flag).
    bool third_upload_option = false;
    bool secure_delete_source_files = false;

    void Bufferize(vellumcrest_serializer& serializer);
};
