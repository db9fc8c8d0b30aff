#pragma once
// What the benches of the security and account dialogs stand on: a fake
// engine opened offline as alice of the office, the pop-up registry
// installed for the test, the modal script, the scripted prompter, and the
// security session over them with its waits and beeps counted and a spell
// checker that knows one word. A bench that shows its waits as the program
// does gives its own wait counter.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/shell/fake_platform.h"
#include "support/shell/fake_security_session.h"
#include "support/ui/beep_counter.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"

namespace vc::test {

template <class Waits = WaitCounter> struct SecurityDialogsBench
{
    SecurityDialogsBench()
    {
        engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office", ObfuscatedString("pass"));
        engine.start_offline();
    }

    FakeEngine engine;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript modal;
    ScriptedPrompter prompter;
    Waits waits;
    BeepCounter beeper;
    SpellChecker spell_checker{ReaderOf(PackWordList(WordListText({"lamp"})))};
    FakeSecuritySession session{engine, spell_checker, prompter, waits, beeper};
};

} // namespace vc::test
