#pragma once
// The program's own help: HTML pages, one per area, shipped with the program
// in a "help" folder. The build puts that folder beside the program; an
// installed program finds it in the data folder, at the same place relative
// to its own folder wherever it was installed. Each topic is one page of it.
#include <QString>

enum class HelpTopic {
    Index,
    Connecting,
    Documents,
    LocksAndVersions,
    SecurityPolicy,
    Messages,
    Chat,
    Users,
    Options,
    Backup,
};

inline constexpr HelpTopic kHelpTopics[] = {
    HelpTopic::Index,          HelpTopic::Connecting, HelpTopic::Documents, HelpTopic::LocksAndVersions,
    HelpTopic::SecurityPolicy, HelpTopic::Messages,   HelpTopic::Chat,      HelpTopic::Users,
    HelpTopic::Options,        HelpTopic::Backup};

// The page's file name inside the help folder ("index.html", ...).
QString HelpPageName(HelpTopic topic);

// The help folder for a program in program_folder: "help" beside it, else the
// installed data folder; the first that holds the index page. When neither
// does, the one beside the program, so that a message can say where the
// pages were looked for.
QString FindHelpFolder(const QString& program_folder);

// FindHelpFolder of the running program's folder (needs the application object).
QString ProgramHelpFolder();
