/*
 * Wires a CMsgInterface, sys, to the shell harness so that a test can drive it and then read what
 * it did from plain members. The constructor fills the users map and installs engine callbacks
 * that read users, msgs and words_of at each call, so changes a test makes later are still seen.
 * Begin or BeginOffline then loads the messages, starts the session and activates and starts sys.
 * What sys does with files, temporary folders, secure deletion and the archive choice goes through
 * ports that end in members of this class, so those members are declared before it.
 */
#pragma once
// The messages controller with its system-message services over the shell
// harness: a small office of users with keys (bob and carol trusted, dave
// untrusted, and users that are disabled, expired, null-keyed or keyless),
// the archive written below the test's folder through a fault-injecting
// file system, a recorded secure deletion, a recorded launcher and a
// scripted archive choice. alice is the user.
#include "msg_interface_fixture.h"
#include "support/fault_file_system.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "ui/components/shell/launch_recorder.h"
#include "ui/shell/actions/action.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <QDir>
#include <QFile>

#include <filesystem>

namespace vc::test::system_messages_fixture {

using namespace vc::test::msg_interface_fixture;

// Given to carol alone in the user snapshot. The other users get 10, so hers is the newest stamp
// there.
inline constexpr std::int64_t kNewestUserStamp = 7000;

// One session's key material for all tests of the program: keys are slow to make.
inline KeySession& SharedKeys()
{
    // Built on the first call and kept until the program ends, so each fixture object makes its
    // users over the same crypto.
    static KeySession session;
    return session;
}

class SystemMessagesFixture : public MsgInterfaceFixture
{
public:
    SystemMessagesFixture()
    {
        // These seven get keys and a full name such as "Full bob". Only dave is untrusted, and the
        // last three are spoiled one by one below.
        for (const char* name : {"alice", "bob", "carol", "dave", "disabled", "expired", "nullkey"}) {
            auto user = make_user_with_keys(SharedKeys().crypto, name, "pass phrase");
            user->set_full_name(std::string("Full ") + name);
            user->trust_path.level = std::string(name) == "dave" ? kTrustUntrusted : kTrustFull;
            users[name] = std::move(user);
        }
        // Made by make_user, without the key session, so it gets none of the keys of the seven
        // above.
        users["keyless"] = make_user("keyless");
        users["keyless"]->set_full_name("Full keyless");
        users["disabled"]->set_enabled(false);
        users["expired"]->get_key_set(0).creation_time = 978'307'200; // 2001-01-01
        users["nullkey"]->get_key_set(0).signing_key_lost = true;
        // A fresh snapshot is built on each call from the users as they are then. The trust level
        // is set on each copy by hand, so it does not depend on what clone_public carries over.
        harness.engine.script.local_users_info = [this] {
            auto snapshot = std::make_unique<vellumcrest_user_info>();
            for (const auto& [name, user] : users) {
                auto copy = user->clone_public();
                copy->trust_path.level = user->trust_path.level;
                copy->set_timestamp(name == "carol" ? kNewestUserStamp : 10);
                snapshot->add(std::move(copy));
            }
            return snapshot;
        };
        // A name that is not in the map gives null. Unlike the snapshot above, this copy gets no
        // trust level or timestamp of its own.
        harness.engine.script.local_user =
            [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const auto found = users.find(name);
            return found == users.end() ? nullptr : found->second->clone_public();
        };
        // Copied once here, so a full name that a test changes later does not reach full_names.
        for (const auto& [name, user] : users)
            harness.engine.script.full_names[name] = user->get_full_name();
        // DescribeMessage fills in the fixture's defaults first and the message's own words are
        // laid over them, so this order matters. An id that is not in msgs answers false and
        // leaves info untouched.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = msgs.find(id);
            if (found == msgs.end())
                return false;
            DescribeMessage(found->second, flags, info);
            // The lookup adds an empty entry for an id without words. The casts below give null
            // for a part that info does not hold, and that part is then skipped.
            const Words& words = words_of[id];
            if (auto* header = dynamic_cast<VellumcrestMessage*>(info.header_object.get());
                header != nullptr) {
                if (!words.subject.empty())
                    header->Subject = words.subject;
            }
            if (auto* metadata = dynamic_cast<VellumcrestMessageMetadata*>(info.metadata_object.get());
                metadata != nullptr) {
                if (!words.text.empty())
                    metadata->Text = words.text;
                // Written without a check, unlike subject and text: a message without words asks
                // for no receipt.
                metadata->ReceiptRequested = words.receipt_requested;
            }
            if (auto* data = dynamic_cast<VellumcrestMessagePrivateData*>(info.private_data_object.get());
                data != nullptr) {
                // Both fields are written even when unset, so the default entry gives an empty
                // flag text and an unhandled receipt.
                data->FlagText = words.flag_text;
                data->ReceiptHandled = words.receipt_handled;
            }
            return true;
        };
    }

    // Started online with the messages, the area active.
    bool Begin(const std::map<std::int64_t, MsgSpec>& messages = {})
    {
        // Replaces the messages as a whole. They have to be in place before the ids are
        // synchronised and the session starts. A failed session start returns false with sys
        // neither active nor started.
        msgs = messages;
        SyncEngineIds();
        if (!StartSession())
            return false;
        sys.SetActive(true);
        return sys.Start({});
    }
    bool BeginOffline(const std::map<std::int64_t, MsgSpec>& messages)
    {
        msgs = messages;
        SyncEngineIds();
        // The harness goes offline first and central is started only if that worked. sys follows
        // only when both succeeded.
        if (!harness.StartOffline() || !central->Start({}))
            return false;
        sys.SetActive(true);
        return sys.Start({});
    }

    // Ends in a slash, because callers append file and folder names directly.
    QString archive_root() const { return harness.data_folder.path() + "/archives/"; }
    // Every file below the archive folders.
    std::vector<std::string> ArchiveFiles() const
    {
        // The order is whatever the directory iterator gives, so a test with several files must
        // not rely on it. The iterator throws if the root is gone; MakeFiles creates it.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(archive_root().toStdString()))
            if (entry.is_regular_file())
                found.push_back(entry.path().string());
        return found;
    }
    static std::string ReadFile(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        // A file that cannot be opened reads as empty, just like an empty file.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    std::unique_ptr<FaultFileSystem> MakeFiles() const
    {
        // The folder is made before the file system is rooted in it. This runs while the members
        // are initialised and needs only the harness of the base class, which exists by then.
        QDir().mkpath(archive_root());
        return std::make_unique<FaultFileSystem>(archive_root().toStdString());
    }

    // The words of a message besides what its MsgSpec sets (an empty field
    // keeps the fixture's default).
    struct Words
    {
        std::string subject;
        std::string text;
        std::string flag_text;
        bool receipt_requested = false;
        bool receipt_handled = false;
    };
    // Keyed by message id, like msgs.
    std::map<std::int64_t, Words> words_of;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    // Must stay above sys, which takes the raw pointer while it is constructed; the fixture keeps
    // ownership.
    std::unique_ptr<FaultFileSystem> files = MakeFiles();
    int temp_folders = 0;
    std::vector<QString> securely_deleted;
    // What the scripted archive choice returns. A test changes it before the choice is asked.
    int archive_answer = 1174;
    std::vector<bool> archive_offered_selection;
    LaunchRecorder launcher;
    // Declared last, so that what it refers to is constructed before it and destroyed after it.
    // The tree and the pane are handed over through callbacks.
    CMsgInterface sys{{harness.engine,
                       *central,
                       harness.frame,
                       harness.prompter,
                       harness.waits,
                       harness.clock,
                       [this] { return &tree; },
                       [this]() -> MessagePaneView* { return &pane; },
                       nullptr,
                       {},
                       {},
                       {&harness.security_dialogs,
                        [this] {
                            // The counter goes up before it is used and is printed as eight hex
                            // digits: the first folder is TEMP00000001, the tenth TEMP0000000a.
                            const QString folder =
                                archive_root() + QString::asprintf("TEMP%08x/", ++temp_folders);
                            QDir().mkpath(folder);
                            return folder;
                        },
                        [this](const QString& path) {
                            // The path is recorded before the removal, so it is listed even when
                            // the removal fails and false is returned.
                            securely_deleted.push_back(path);
                            return QFile::remove(path);
                        },
                        files.get(), &launcher,
                        [this](QWidget*, bool has_selection) {
                            // One entry for each time the choice is asked, telling whether a
                            // selection was offered.
                            archive_offered_selection.push_back(has_selection);
                            return archive_answer;
                        }}}};
};

} // namespace vc::test::system_messages_fixture
