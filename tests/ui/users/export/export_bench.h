#pragma once
// A bench for the users and share-groups export files: the office of the
// users tree tests as the snapshot, a temporary folder, a scripted prompter,
// a file chooser that answers a given path and remembers what it was asked.
#include "../../components/users_tree/users_tree_fixture.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/temp_dir.h"
#include "ui/users/export/export_operations.h"
#include "ui/users/export/export_share_groups.h"
#include "ui/users/export/export_users.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc::test::exports {

// A file that cannot be opened comes back as an empty vector, the same as a file of no bytes.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::unique_ptr<VellumcrestExportUser> ExportUser(const std::string& name, const std::string& office,
                                                         const std::string& full_name = "Full Name",
                                                         const std::string& email = "someone@x.org")
{
    auto user = std::make_unique<VellumcrestExportUser>();
    user->UserName = name;
    user->OfficeName = office;
    user->FullName = full_name;
    user->Email = email;
    return user;
}

inline std::unique_ptr<VellumcrestExportShareGroup>
ExportGroup(const std::string& name, bool is_public,
            const std::vector<std::pair<std::string, std::int32_t>>& members)
{
    auto group = std::make_unique<VellumcrestExportShareGroup>();
    group->Name = name;
    group->Public = is_public;
    group->Members = utree::Shares(members);
    return group;
}

inline std::unique_ptr<vellumcrest_share_group> ShareGroup(const std::string& name)
{
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(name);
    return group;
}

struct ExportBench
{
    ExportBench() : users(utree::MakeOffice())
    {
        // The ports point at the bench's own prompter and wait, and the chooser captures this, so
        // the bench has to stay where it was built for as long as the ports are used.
        ports.prompter = &prompter;
        ports.wait = &wait;
        ports.choose_file = [this](QString& path, const QString& title, bool save) {
            // Title and proposed path are noted before the cancel check and before path is
            // overwritten, so a cancelled choice is recorded too.
            asked_titles.push_back(title);
            proposed.push_back(path);
            if (chosen.isEmpty())
                return false;
            path = chosen;
            (void)save;
            return true;
        };
        groups.add_share_group(ShareGroup("Existing"));
    }

    QString PathOf(const std::string& name) const
    {
        return QString::fromStdString((dir.path() / name).string());
    }
    // Needs at least one prompt to have been shown, as back() on an empty list is undefined.
    const AskedPrompt& LastPrompt() const { return prompter.asked().back(); }

    TempDir dir;
    std::unique_ptr<vellumcrest_user_info> users;
    vellumcrest_share_groups groups;
    ScriptedPrompter prompter;
    utree::CountingWait wait;
    UsersExportPorts ports;
    QString chosen; // empty: the chooser is cancelled
    std::vector<QString> asked_titles;
    std::vector<QString> proposed;
};

} // namespace vc::test::exports
