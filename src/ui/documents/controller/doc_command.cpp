/*
 * Turns a command code into its bit number with one lookup in a table that is built at compile
 * time from CommandBitOrNone.
 */
#include "ui/documents/controller/doc_command.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace {

// code - 15 -> bit, -1 for codes without one.
struct ShiftTable
{
    signed char bits[kLastDocCommand - kFirstDocCommand + 1];
};

constexpr ShiftTable MakeShiftTable()
{
    ShiftTable table{};
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
        table.bits[code - kFirstDocCommand] = static_cast<signed char>(CommandBitOrNone(code));
    return table;
}

constexpr ShiftTable kShiftTable = MakeShiftTable();

} // namespace

int CommandToShiftCount(int code)
{
    // The range test comes first to keep the index inside the table; code 23 reads bits[8], which
    // holds 2.
    const int shift =
        code < kFirstDocCommand || code > kLastDocCommand ? -1 : kShiftTable.bits[code - kFirstDocCommand];
    if (shift < 0)
        VC_FATAL("CommandToShiftCount");
    return shift;
}
