#pragma once
// The document command codes of the main window's menus, toolbar and the
// document list's row menu (15 to 61; the window's handlers pass these
// values, so they never change), and the bit of the per-document enable word
// of the 31 commands that are decided document by document.
#include <cstdint>

enum class DocCommand : int {
    NewOther = 15,
    NewFolder = 16,
    Import = 17,
    ImportDirectory = 18,
    WorkWithLatest = 19,
    DetectNewWorkFiles = 20,
    ClearWorkFiles = 21,
    ClearAllWorkFiles = 22,
    Edit = 23,
    Properties = 24,
    Versions = 25,
    Sharing = 26,
    Audit = 27,
    Notes = 28,
    Tasks = 29,
    View = 30,
    MarkAllAsRead = 31,
    MarkAsRead = 32,
    Export = 33,
    ExportToOffice = 34,
    ExportAllToOffice = 35,
    Archive = 36,
    Download = 37,
    DownloadAll = 38,
    RemoveLocalCopy = 39,
    EditWith = 40,
    ViewWith = 41,
    SendEmailNotification = 42,
    CheckOut = 43,
    CheckIn = 44,
    UndoCheckOut = 45,
    OverrideCheckOut = 46,
    LockInformation = 47,
    CheckInAll = 48,
    UndoCheckOutAll = 49,
    Flag = 50,
    Delete = 51,
    EmptyDeletedFilter = 52,
    RestoreDeletedDocument = 53,
    SelectAll = 54,
    Move = 55,
    Copy = 56,
    CompareChanges = 57,
    ExploreWorkFolder = 58,
    Email = 59,
    JumpToFolder = 60,
    Search = 61,
};

inline constexpr int kFirstDocCommand = static_cast<int>(DocCommand::NewOther);
inline constexpr int kLastDocCommand = static_cast<int>(DocCommand::Search);
// Bits 0 to 30 of a word are used; the upper 32 bits stay 0.
inline constexpr std::uint64_t kEnableWordMask = 0x7FFFFFFFu;

// The code's bit in the per-document word, -1 for a code without one.
constexpr int CommandBitOrNone(int code)
{
    // Per-document codes in code order; a code's position is its bit.
    constexpr DocCommand kWithBits[] = {DocCommand::WorkWithLatest,
                                        DocCommand::ClearWorkFiles,
                                        DocCommand::Edit,
                                        DocCommand::Properties,
                                        DocCommand::Versions,
                                        DocCommand::Sharing,
                                        DocCommand::Audit,
                                        DocCommand::Notes,
                                        DocCommand::Tasks,
                                        DocCommand::View,
                                        DocCommand::MarkAsRead,
                                        DocCommand::Export,
                                        DocCommand::ExportToOffice,
                                        DocCommand::Archive,
                                        DocCommand::Download,
                                        DocCommand::RemoveLocalCopy,
                                        DocCommand::EditWith,
                                        DocCommand::ViewWith,
                                        DocCommand::SendEmailNotification,
                                        DocCommand::CheckOut,
                                        DocCommand::CheckIn,
                                        DocCommand::UndoCheckOut,
                                        DocCommand::OverrideCheckOut,
                                        DocCommand::LockInformation,
                                        DocCommand::Flag,
                                        DocCommand::Delete,
                                        DocCommand::RestoreDeletedDocument,
                                        DocCommand::Move,
                                        DocCommand::Copy,
                                        DocCommand::CompareChanges,
                                        DocCommand::Email};
    int bit = 0;
    for (const DocCommand with_bit : kWithBits) {
        if (static_cast<int>(with_bit) == code)
            return bit;
        ++bit;
    }
    return -1;
}

// The code's bit number, 0 to 30, following the code order. Fatal for a code
// without a bit (a program error: the callers pass only per-document codes).
int CommandToShiftCount(int code);
inline int CommandToShiftCount(DocCommand code)
{
    return CommandToShiftCount(static_cast<int>(code));
}
// The word with only that code's bit set (a code without one does not compile
// where constant, and is fatal otherwise).
constexpr std::uint64_t CommandBit(DocCommand code)
{
    const int bit = CommandBitOrNone(static_cast<int>(code));
    return std::uint64_t{1} << (bit >= 0 ? bit : CommandToShiftCount(code));
}
