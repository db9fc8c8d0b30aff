#pragma once
// One user of a users export file (class tag 0x10017, class version 2 only):
// the directory entry, without keys, pass phrases or signatures.
//
// Fields, in order: user name, office name, full name, description, e-mail
// address, phone (strings), enabled, security officer (bools), section path
// (string array: section, subsection; empty outside any section).
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_user;

class VellumcrestExportUser : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10017;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    void CopyFrom(const vellumcrest_user& user);
    // A new user record with the nine fields.
    std::unique_ptr<vellumcrest_user> MakeUser() const;
    // Why the user name, the section path, the full name or the e-mail
    // address breaks the office's rules for a new user (a file is outside
    // input), or the phone or the description is not UTF-8 (no dialog makes
    // such text, and the details dialog would change it to U+FFFD unasked),
    // as the bytes stand; empty when all pass.
    std::string Refusal() const;

    std::string UserName;
    std::string OfficeName;
    std::string FullName;
    std::string Description;
    std::string Email;
    std::string Phone;
    bool Enabled = true;
    bool SecurityOfficer = false;
    std::vector<std::string> SectionPath;
};
