// The provisioning commands: an argument parser that knows which options each
// command takes, and one function per command.
#include "server/store/office_provisioning.h"

#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "server/net/office_serve.h"
#include "server/session/office_printable.h"
#include "server/store/office_store.h"

#include <charconv>
#include <iomanip>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace vc::office {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage:\n"
    "  vellumcrest-office init --store DIR --office NAME [--start-again]\n"
    "  vellumcrest-office add-user --store DIR --user NAME [--officer] "
    "[--section S [--subsection T]]\n"
    "  vellumcrest-office reset-passphrase --store DIR --user NAME\n"
    "  vellumcrest-office list-users --store DIR\n"
    "  vellumcrest-office serve --store DIR [--listen ADDRESS] [--port N] [--fault NAME]...\n"
    "                           [--pending-limit N] [--login-idle-timeout SECONDS]\n"
    "init makes the store in a new folder or an empty private one; --start-again\n"
    "removes the unfinished store of an init that did not finish.\n"
    "add-user reads the pass phrase from standard input; with none it prints a\n"
    "temporary pass phrase once. reset-passphrase gives a user who has never\n"
    "logged in a fresh temporary pass phrase, shown once. serve keeps at most --pending-limit connections\n"
    "that have not logged in (256) and closes a connection that has not logged\n"
    "in --login-idle-timeout seconds after it connected (30).\n";

// What one command accepts: options with a value (the ones that may repeat
// marked), flags, and the options it requires.
struct command_syntax
{
    std::set<std::string> valued;
    std::set<std::string> repeatable;
    std::set<std::string> flags;
    std::set<std::string> required;
};

const std::map<std::string, command_syntax>& command_syntaxes()
{
    static const std::map<std::string, command_syntax> syntaxes = {
        {"init", {{"--store", "--office"}, {}, {"--start-again"}, {"--store", "--office"}}},
        {"add-user",
         {{"--store", "--user", "--section", "--subsection"}, {}, {"--officer"}, {"--store", "--user"}}},
        {"reset-passphrase", {{"--store", "--user"}, {}, {}, {"--store", "--user"}}},
        {"list-users", {{"--store"}, {}, {}, {"--store"}}},
        {"serve",
         {{"--store", "--listen", "--port", "--fault", "--pending-limit", "--login-idle-timeout"},
          {"--fault"},
          {},
          {"--store"}}},
    };
    return syntaxes;
}

struct parsed_command
{
    std::string name;
    std::multimap<std::string, std::string> values;
    std::set<std::string> flags;

    std::optional<std::string> value(const std::string& option) const
    {
        const auto found = values.find(option);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool flag(const std::string& option) const { return flags.count(option) != 0; }
};

// Refuses an unknown command or option, a missing or repeated one, and a
// missing or empty value; `error` says which.
bool parse_command(const std::vector<std::string>& args, parsed_command& out, std::string& error)
{
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    const auto syntax_entry = command_syntaxes().find(args[0]);
    if (syntax_entry == command_syntaxes().end()) {
        error = "unknown command '" + args[0] + "'";
        return false;
    }
    const command_syntax& syntax = syntax_entry->second;
    out.name = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (syntax.flags.count(option)) {
            if (!out.flags.insert(option).second) {
                error = option + " given twice";
                return false;
            }
            continue;
        }
        if (!syntax.valued.count(option)) {
            error = "unknown option '" + option + "' for " + out.name;
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = option + " needs a value";
            return false;
        }
        if (out.values.count(option) && !syntax.repeatable.count(option)) {
            error = option + " given twice";
            return false;
        }
        out.values.emplace(option, args[++i]);
    }
    for (const std::string& option : syntax.required)
        if (!out.values.count(option)) {
            error = out.name + " needs " + option;
            return false;
        }
    return true;
}

// The folded name; says so when folding changed it.
std::string folded_name(const std::string& name, const char* what, std::ostream& out)
{
    std::string folded = fold_name(name);
    if (folded != name)
        out << what << " name '" << name << "' is stored in lower case as '" << folded << "'\n";
    return folded;
}

// A name from the command line as a refusal shows it: escaped, and cut
// short so that a name of a hundred thousand characters does not flood the
// terminal.
std::string shown_name(std::string_view name)
{
    constexpr std::size_t kShownBytes = 64;
    if (name.size() <= kShownBytes)
        return "'" + escaped(name) + "'";
    return "'" + escaped(name.substr(0, kShownBytes)) + "'...";
}

// Why an office name may not be stored; empty when it may. The office name
// reaches every member's screen and log, so it follows the rules of the
// user names the office stores, bar their reserved characters.
std::string office_name_refusal(std::string_view name)
{
    if (name.empty())
        return "an office name is empty";
    if (!vc::users::is_valid_utf8(name))
        return "an office name is not UTF-8";
    if (vc::users::contains_control_character(name))
        return "an office name holds a control character";
    if (vc::users::trim_white_space(name) != name)
        return "an office name begins or ends with white space";
    if (name.size() > vc::users::kMaxUserNameBytes)
        return "an office name is longer than " + std::to_string(vc::users::kMaxUserNameBytes) + " bytes";
    return {};
}

int refused_name(std::ostream& err, const char* what, std::string_view name, const std::string& refusal)
{
    err << "vellumcrest-office: the " << what << " name " << shown_name(name) << " is refused (" << refusal
        << ")\n";
    return kExitRefused;
}

// Standard input up to its end, without the line end(s) that close it; empty
// when there is none.
ObfuscatedString read_passphrase(std::istream& in)
{
    ObfuscatedString passphrase;
    char c = 0;
    while (in.get(c))
        passphrase.AppendChar(c);
    while (!passphrase.IsEmpty()) {
        const char last = passphrase.GetAt(passphrase.GetLength() - 1);
        if (last != '\n' && last != '\r')
            break;
        passphrase.RemoveAt(passphrase.GetLength() - 1);
    }
    return passphrase;
}

int refused(std::ostream& err, const vc::Status& status)
{
    err << "vellumcrest-office: " << status.reason() << "\n";
    return kExitRefused;
}

// Whether what the command wrote reached its output: a closed or full
// standard output must not pass for success, least of all when it swallowed
// the only copy of a temporary pass phrase.
bool output_written(std::ostream& out)
{
    out.flush();
    return static_cast<bool>(out);
}

int unwritten(std::ostream& err, const char* consequence)
{
    err << "vellumcrest-office: the output could not be written" << consequence << "\n";
    return kExitRefused;
}

// A user as add-user makes one, before its pass phrase is set.
std::unique_ptr<vellumcrest_user> new_user_record(const std::string& name, const std::string& office,
                                                  bool enabled, bool officer,
                                                  const std::vector<std::string>& section_path)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename(office);
    user->set_enabled(enabled);
    user->set_security_officer(officer);
    user->set_section_path(section_path);
    return user;
}

// The one place a pass phrase is shown: the person who runs the command
// hands it to the user, who must change it.
void write_temporary_passphrase(std::ostream& out, const ObfuscatedString& passphrase)
{
    out << "temporary pass phrase (shown once): ";
    for (std::int32_t i = 0; i < passphrase.GetLength(); ++i)
        out << passphrase.GetAt(i);
    out << "\n";
}

int run_init(const parsed_command& command, provisioning_streams streams)
{
    if (const std::string refusal = office_name_refusal(*command.value("--office")); !refusal.empty())
        return refused_name(streams.err, "office", *command.value("--office"), refusal);
    const std::string office = folded_name(*command.value("--office"), "office", streams.out);
    std::unique_ptr<office_store> store;
    office_store::create_options options;
    options.start_again = command.flag("--start-again");
    if (vc::Status status = office_store::create(*command.value("--store"), office, store, options); !status)
        return refused(streams.err, status);
    streams.out << "created office '" << store->office_name() << "' in " << *command.value("--store") << "\n";
    return 0;
}

int run_add_user(const parsed_command& command, provisioning_streams streams,
                 vellumcrest_crypto_manager& crypto)
{
    const std::optional<std::string> section = command.value("--section");
    const std::optional<std::string> subsection = command.value("--subsection");
    if (subsection && !section) {
        streams.err << "vellumcrest-office: --subsection needs --section\n" << kUsage;
        return kExitUsage;
    }
    // The rules a user record from the network meets: the office program
    // adds no user that a member's program could not take.
    if (const std::string refusal = vc::users::user_name_refusal(*command.value("--user")); !refusal.empty())
        return refused_name(streams.err, "user", *command.value("--user"), refusal);
    std::vector<std::string> path;
    if (section)
        path.push_back(*section);
    if (subsection)
        path.push_back(*subsection);
    if (const std::string refusal = vc::users::section_path_refusal(path); !refusal.empty())
        return refused_name(streams.err, "section", subsection ? *section + " / " + *subsection : *section,
                            refusal);
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::open(*command.value("--store"), store); !status)
        return refused(streams.err, status);
    const std::string name = folded_name(*command.value("--user"), "user", streams.out);
    user_login existing;
    bool taken = false;
    if (vc::Status status = store->find_user_login(name, existing, taken); !status)
        return refused(streams.err, status);
    if (taken) {
        streams.err << "vellumcrest-office: the user name " << name << " is already taken\n";
        return kExitRefused;
    }

    std::unique_ptr<vellumcrest_user> user =
        new_user_record(name, store->office_name(), true, command.flag("--officer"), path);

    ObfuscatedString passphrase = read_passphrase(streams.in);
    const bool temporary = passphrase.IsEmpty();
    if (temporary)
        crypto.make_temporary_passphrase(passphrase);
    if (vc::Status status = user->change_passphrase(crypto, -1, 0, passphrase); !status)
        return refused(streams.err, status);
    // The user is added only once the report (and with it a temporary pass
    // phrase) has been written, and the store is not held meanwhile: a
    // paused terminal must not keep the serving office from writing.
    streams.out << "added user '" << name << "'";
    if (user->is_security_officer())
        streams.out << " as security officer" << (section ? " of section " + *section : std::string());
    streams.out << "\n";
    if (temporary)
        write_temporary_passphrase(streams.out, passphrase);
    if (!output_written(streams.out))
        return unwritten(streams.err, "; the user was not added");
    if (vc::Status status = store->add_user(*user); !status) {
        streams.err << "vellumcrest-office: " << status.reason()
                    << "; the user was not added and the report above is void\n";
        return kExitRefused;
    }
    return 0;
}

// A user whose temporary pass phrase was lost before anyone read it (an
// add-user killed once it had stored the user) gets a fresh one. Only a user
// who has never logged in: the first login makes the user's keys under the
// pass phrase the user chose, which a new one would no longer open.
int run_reset_passphrase(const parsed_command& command, provisioning_streams streams,
                         vellumcrest_crypto_manager& crypto)
{
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::open(*command.value("--store"), store); !status)
        return refused(streams.err, status);
    const std::string name = folded_name(*command.value("--user"), "user", streams.out);
    std::unique_ptr<vellumcrest_user> stored;
    if (vc::Status status = store->find_user(name, stored); !status)
        return refused(streams.err, status);
    if (!stored) {
        streams.err << "vellumcrest-office: there is no user " << escaped(name) << "\n";
        return kExitRefused;
    }
    if (stored->has_key_sets()) {
        streams.err << "vellumcrest-office: " << escaped(name)
                    << " has logged in already; a new pass phrase would not open the user's keys\n";
        return kExitRefused;
    }
    // The stored record keeps the lost pass phrase's history under that pass
    // phrase's key: the user is made anew as add-user made it.
    const std::unique_ptr<vellumcrest_user> user =
        new_user_record(stored->get_username(), stored->get_officename(), stored->is_enabled(),
                        stored->is_security_officer(), stored->get_section_path());
    const std::int64_t read_at = stored->get_timestamp();
    ObfuscatedString passphrase;
    crypto.make_temporary_passphrase(passphrase);
    if (vc::Status status = user->change_passphrase(crypto, -1, 0, passphrase); !status)
        return refused(streams.err, status);
    // As add-user: stored only once the pass phrase has been shown, and the
    // store is not held while it is written.
    streams.out << "new temporary pass phrase for user '" << name << "'\n";
    write_temporary_passphrase(streams.out, passphrase);
    if (!output_written(streams.out))
        return unwritten(streams.err, "; the pass phrase was not changed");
    // The record is replaced only as it was read: a first login (or any
    // change) meanwhile wins, and the pass phrase shown is void.
    office_store::batch held(*store);
    std::unique_ptr<vellumcrest_user> now;
    vc::Status status = held.begun();
    if (status)
        status = store->find_user(name, now);
    if (status && (!now || now->get_timestamp() != read_at))
        status = vc::Status::refused(escaped(name) + " changed meanwhile");
    if (status)
        status = store->put_user(*user);
    if (status)
        status = held.commit();
    if (!status) {
        streams.err << "vellumcrest-office: " << status.reason()
                    << "; the pass phrase was not changed and the one above is void\n";
        return kExitRefused;
    }
    return 0;
}

int run_list_users(const parsed_command& command, provisioning_streams streams)
{
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::open(*command.value("--store"), store); !status)
        return refused(streams.err, status);
    std::vector<user_summary> users;
    if (vc::Status status = store->list_users(users); !status)
        return refused(streams.err, status);
    // Names stored before these rules, or by another program, reach the
    // terminal escaped.
    streams.out << "office '" << escaped(store->office_name()) << "': " << users.size() << " user(s)\n";
    for (const user_summary& user : users) {
        streams.out << "  " << escaped(user.user_name);
        if (user.security_officer)
            streams.out << "  security officer";
        if (!user.section.empty())
            streams.out << "  section " << escaped(user.section);
        if (!user.subsection.empty())
            streams.out << " / " << escaped(user.subsection);
        if (!user.enabled)
            streams.out << "  disabled";
        streams.out << "\n";
    }
    return 0;
}

// The option's value as a whole number from `low` to `high`; false, with the
// reason written, when it is not one.
bool parse_number(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high,
                  std::uint64_t& value, std::ostream& err)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high) {
        err << "vellumcrest-office: " << option << " must be a number from " << low << " to " << high
            << ", not '" << text << "'\n";
        return false;
    }
    return true;
}

int run_serve(const parsed_command& command, provisioning_streams streams)
{
    serve_options options;
    options.store = *command.value("--store");
    if (const auto listen = command.value("--listen"))
        options.listen_address = *listen;
    std::uint64_t value = 0;
    if (const auto port = command.value("--port")) {
        if (!parse_number("--port", *port, 0, 65535, value, streams.err))
            return kExitUsage;
        options.port = static_cast<std::uint16_t>(value);
    }
    if (const auto limit = command.value("--pending-limit")) {
        if (!parse_number("--pending-limit", *limit, 1, 1000000, value, streams.err))
            return kExitUsage;
        options.pending_connection_limit = static_cast<std::size_t>(value);
    }
    if (const auto timeout = command.value("--login-idle-timeout")) {
        if (!parse_number("--login-idle-timeout", *timeout, 1, 86400, value, streams.err))
            return kExitUsage;
        options.login_deadline = std::chrono::seconds(value);
    }
    for (auto [fault, end] = command.values.equal_range("--fault"); fault != end; ++fault)
        options.faults.push_back(fault->second);
    // The store is checked here so that a wrong folder is reported before
    // anything listens.
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::open(options.store, store); !status)
        return refused(streams.err, status);
    store.reset();
    return serve_office(options);
}

} // namespace

int run_office_command(const std::vector<std::string>& args, provisioning_streams streams,
                       vellumcrest_crypto_manager* crypto)
{
    // Asking for the usage is no mistake: it goes to the output and succeeds.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        streams.out << kUsage;
        return output_written(streams.out) ? 0 : unwritten(streams.err, "");
    }
    parsed_command command;
    std::string error;
    if (!parse_command(args, command, error)) {
        streams.err << "vellumcrest-office: " << error << "\n" << kUsage;
        return kExitUsage;
    }
    int exit_code = kExitRefused;
    if (command.name == "init") {
        exit_code = run_init(command, streams);
    } else if (command.name == "list-users") {
        exit_code = run_list_users(command, streams);
    } else if (command.name == "serve") {
        return run_serve(command, streams);
    } else {
        std::optional<vellumcrest_crypto_manager> own;
        if (!crypto) {
            own.emplace(0);
            own->initialize_session();
        }
        vellumcrest_crypto_manager& hashing = crypto ? *crypto : *own;
        exit_code = command.name == "add-user" ? run_add_user(command, streams, hashing)
                                               : run_reset_passphrase(command, streams, hashing);
    }
    // An office made is kept: the next init in its folder refuses, so say so.
    if (exit_code == 0 && !output_written(streams.out))
        return unwritten(streams.err, command.name == "init" ? "; the office was made all the same" : "");
    return exit_code;
}

} // namespace vc::office
