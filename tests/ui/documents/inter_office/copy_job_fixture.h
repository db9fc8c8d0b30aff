#pragma once
// Copy jobs on the shell harness: an office of users some of whose names are
// not valid here (unknown, without a key, with an unset or expired key,
// disabled), packages written into a folder of the copy folder with one small
// file per version, jobs started straight in the session state, and what
// the steps queued.
#include "../creation/import_fixture.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "inter_office_package_fixtures.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "ui/documents/state/doc_state.h"

#include <QDir>
#include <QFile>

namespace vc::test::copy_job_fixture {

// One keyed user, cloned for every user with a key (making keys is slow).
inline const vellumcrest_user& CopyKeyedUser()
{
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

enum class CopyUserKind { kValid, kNoKey, kUnsetKey, kExpiredKey, kDisabled };

inline std::unique_ptr<vellumcrest_user> MakeCopyUser(const std::string& name, CopyUserKind kind)
{
    std::unique_ptr<vellumcrest_user> user =
        kind == CopyUserKind::kNoKey ? make_user(name) : CopyKeyedUser().clone_public();
    user->set_username(name);
    if (kind == CopyUserKind::kUnsetKey)
        user->get_key_set(user->get_key_set_count() - 1).is_set = false;
    if (kind == CopyUserKind::kExpiredKey) {
        vellumcrest_key_set& key_set = user->get_key_set(user->get_key_set_count() - 1);
        key_set.creation_time = 946'684'800; // 2000-01-01
        key_set.expiry_months = 1;
    }
    user->set_enabled(kind != CopyUserKind::kDisabled);
    return user;
}

class CopyJobFixture : public import_fixture::ImportFixture
{
public:
    CopyJobFixture()
    {
        harness.engine.script.local_users_info = [this] {
            auto users = std::make_unique<vellumcrest_user_info>();
            for (const auto& [name, kind] : office)
                users->add(MakeCopyUser(name, kind));
            return users;
        };
    }

    // The package folder, made.
    QString PackageFolder()
    {
        const QString folder = CopyFolder() + "COPY00000001/";
        QDir().mkpath(folder);
        return folder;
    }
    QString VersionPath(std::uint32_t k)
    {
        return PackageFolder() + QString::fromStdString(InterOfficeVersionFileName(k)).replace('\\', '/');
    }
    // Writes the package and one small file per version of every entry.
    void WritePackage(VellumcrestInterOfficeDocuments& package)
    {
        for (const std::string& relative : package.GetVersionRelativePaths())
            doc_session_fixture::WriteBytes(PackageFolder() + QString::fromStdString(relative), "version");
        ASSERT_TRUE(package.StoreToFile(PackageFolder().toStdString()));
    }
    // An entry of the given versions (numbered from first_file) in the folders.
    static std::unique_ptr<VellumcrestInterOfficeDocument> Entry(int versions, std::uint32_t first_file = 1,
                                                                 const std::vector<std::string>& folders = {
                                                                     "Projects", "2006"})
    {
        std::vector<PackageVersion> list;
        for (int i = 0; i < versions; ++i)
            list.push_back({InterOfficeVersionFileName(first_file + static_cast<std::uint32_t>(i)), i > 0,
                            "Draft " + std::to_string(i + 1)});
        auto entry = MakeEntry(list);
        std::unique_ptr<VellumcrestDocument> header = entry->TakeDocument();
        if (folders.empty()) {
            auto bare = std::make_unique<VellumcrestDocument>();
            bare->SetDocumentName(header->GetDocumentName());
            header = std::move(bare);
        } else {
            header->SetPathFolders(folders);
        }
        entry->SetDocument(std::move(header));
        return entry;
    }
    // A job of the written package into "Target", as the wizard leaves it.
    std::int64_t StartJob(std::unique_ptr<VellumcrestInterOfficeDocuments> package)
    {
        WritePackage(*package);
        auto settings = std::make_unique<DocumentCreateSettings>();
        settings->folders = {"Target"};
        settings->share_list.set_full_share("alice");
        return doc.GetStateObject().AddCopyJob(PackageFolder().toStdString(), std::move(package),
                                               std::move(settings));
    }
    struct Position
    {
        std::int32_t d;
        std::int32_t v;
        bool operator==(const Position&) const = default;
    };
    Position PositionOf(std::int64_t job)
    {
        std::string folder;
        VellumcrestInterOfficeDocuments* package = nullptr;
        DocumentCreateSettings* settings = nullptr;
        Position position{};
        std::int64_t id = 0;
        doc.GetStateObject().GetCopyJobInfo(job, folder, package, settings, position.d, position.v, id);
        return position;
    }
    bool HasJob(std::int64_t job)
    {
        std::vector<std::int64_t> ids;
        doc.GetStateObject().GetCopyJobIDs(ids);
        return std::find(ids.begin(), ids.end(), job) != ids.end();
    }
    // A document alice holds locked with complete versions up to current.
    void LockedDocument(std::int64_t id, std::uint32_t current)
    {
        KnowDocument(id, "Plan 2006.doc", true);
        harness.engine.script.current_versions[id] = current;
        harness.engine.script.last_complete_versions[id] = current;
    }
    const std::vector<QString>& Statuses() const { return harness.frame.status_messages; }
    bool HasStatus(const QString& text) const
    {
        return std::find(Statuses().begin(), Statuses().end(), text) != Statuses().end();
    }
    const Action* FirstOfType(int type)
    {
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            if (Queue().At(i).type == type)
                return &Queue().At(i);
        return nullptr;
    }

    std::vector<std::pair<std::string, CopyUserKind>> office{{"alice", CopyUserKind::kValid},
                                                             {"bob", CopyUserKind::kValid}};
};

} // namespace vc::test::copy_job_fixture
