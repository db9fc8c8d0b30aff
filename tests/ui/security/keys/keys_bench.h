#pragma once
// The bench of the fingerprint and signature dialogs: a fake engine in an
// offline session whose fingerprints the engine's own key-set code computes,
// the security session over it, the pop-up registry, the modal script and
// the scripted prompter; users with real key sets made in a key session.
#include "support/key_session.h"
#include "support/shell/fake_platform.h"
#include "support/test_users.h"
#include "support/ui/security_dialogs_bench.h"
#include "ui/components/dialogs/control_ids.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <map>
#include <memory>
#include <string>

namespace vc::test {

struct KeysBench : SecurityDialogsBench<>
{
    KeysBench()
    {
        engine.script.key_set_fingerprint = [this](const vellumcrest_key_set& key_set, std::string& hex,
                                                   std::string& words) {
            key_set.get_fingerprint(keys.crypto, 0, hex, words);
            return true;
        };
        engine.script.local_user = [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const auto found = users.find(name);
            return found == users.end() ? nullptr : found->second->clone();
        };
    }

    vellumcrest_user& AddUser(const std::string& name, int key_sets = 1)
    {
        users[name] = make_user_with_keys(keys.crypto, name, (name + " pass phrase").c_str(), key_sets);
        users[name]->set_full_name(name + " full");
        return *users[name];
    }

    KeySession keys;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
};

inline QString FieldText(const QWidget* window, int id)
{
    const QWidget* control = FindControl(window, id);
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (const auto* lines = qobject_cast<const QPlainTextEdit*>(control))
        return lines->toPlainText();
    return QStringLiteral("<no field %1>").arg(id);
}

} // namespace vc::test
