/*
 * Splits stream names into checked components and turns local names into stream names. Both
 * directions end in SplitCompoundName, so sender and receiver share one set of rules. Results are
 * all or nothing: a refusal leaves the output empty.
 */
#include "engine/storage/compound/vellumcrest_compound_names.h"

namespace {

vc::Status CheckComponent(std::string_view component)
{
    if (component.empty())
        return vc::Status::refused("empty name component");
    if (component == "." || component == "..")
        return vc::Status::refused("relative name component \"" + std::string(component) + "\"");
    if (component.find('/') != std::string_view::npos)
        return vc::Status::refused("'/' inside a name component");
    if (component.find('\0') != std::string_view::npos)
        return vc::Status::refused("NUL inside a name component");
    return vc::Status::ok();
}

} // namespace

vc::Status SplitCompoundName(std::string_view name, std::vector<std::string>& components)
{
    components.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find(kCompoundNameSeparator, start);
        const std::string_view component =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (vc::Status checked = CheckComponent(component); !checked) {
            components.clear();
            return checked;
        }
        components.emplace_back(component);
        if (end == std::string_view::npos)
            return vc::Status::ok();
        // After a trailing separator, start equals name.size() and substr yields an empty
        // component, so "a\" is refused. An empty name fails the same way on the first pass.
        start = end + 1;
    }
}

// `local_relative_name` must not view `name` itself, which is cleared before the input is read.
vc::Status MakeCompoundName(std::string_view local_relative_name, std::string& name)
{
    name.clear();
    // This has to come before the replacement below, after which a local '\' could not be told
    // from a converted '/'.
    if (local_relative_name.find(kCompoundNameSeparator) != std::string_view::npos)
        return vc::Status::refused("the name contains '\\', which cannot travel in a compound stream");
    name.assign(local_relative_name);
    for (char& c : name)
        if (c == '/')
            c = kCompoundNameSeparator;
    std::vector<std::string> components;
    if (vc::Status checked = SplitCompoundName(name, components); !checked) {
        name.clear();
        return checked;
    }
    return vc::Status::ok();
}
