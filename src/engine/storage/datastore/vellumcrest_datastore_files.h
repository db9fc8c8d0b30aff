#pragma once
// The names of the data file's companions: the data file's full name with
// the suffix appended.
namespace vc::storage {

inline constexpr const char* kIndex = ".dat_index";
inline constexpr const char* kTempIndex = ".dat_temp_index";
inline constexpr const char* kTransaction = ".dat_transaction";
inline constexpr const char* kCommitTransaction = ".dat_commit_transaction";
inline constexpr const char* kCompact = ".dat_compact";
inline constexpr const char* kCommitCompact = ".dat_commit_compact";

// In the order create deletes them.
inline constexpr const char* kAllCompanions[] = {kTempIndex,         kIndex,   kTransaction,
                                                 kCommitTransaction, kCompact, kCommitCompact};

} // namespace vc::storage
