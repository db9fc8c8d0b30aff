#pragma once
// The bench of the pass-phrase dialogs: a fake engine in an offline session
// whose pass phrase is "alice pass phrase", the security session over it with
// a crafted word list (whose loads are counted), the pop-up registry, the
// modal script and the scripted prompter.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/shell/fake_platform.h"
#include "support/shell/fake_security_session.h"
#include "support/ui/beep_counter.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <string>

namespace vc::test {

inline constexpr char kBenchPassphrase[] = "alice pass phrase";

struct PassphraseDialogsBench
{
    PassphraseDialogsBench()
    {
        engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office",
                    ObfuscatedString(kBenchPassphrase));
        engine.start_offline();
        engine.script.current_passphrase = kBenchPassphrase;
    }

    FakeEngine engine;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript modal;
    ScriptedPrompter prompter;
    WaitCounter waits;
    BeepCounter beeper;
    int word_list_loads = 0;
    SpellChecker spell_checker{[this, reader = ReaderOf(PackWordList(WordListText({"lamp", "table"})))] {
        ++word_list_loads;
        return reader();
    }};
    FakeSecuritySession session{engine, spell_checker, prompter, waits, beeper};
};

// Replaces the field's text as typing would, with its change notifications.
inline void TypeSecret(QWidget* window, int id, const std::string& text)
{
    auto* field = qobject_cast<CObfuscatedEdit*>(FindControl(window, id));
    ASSERT_NE(field, nullptr) << "no secure field " << id;
    field->SetText(ObfuscatedString(text.c_str()));
}

inline bool SecretIsEmpty(QWidget* window, int id)
{
    auto* field = qobject_cast<CObfuscatedEdit*>(FindControl(window, id));
    return field != nullptr && field->SecureText().GetLength() == 0;
}

inline void Click(QWidget* window, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(FindControl(window, id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

} // namespace vc::test
