#pragma once
// The report of one backup run (class tag 0x1000F): how the run ended, when
// it started and ended, and one line per file handled. A finished report is
// stored as the content of a new version of the job object; while the run
// goes on it lives in the backup state on this computer.
//
// Stored fields, in order (class version 2 only):
//   run succeeded       bool
//   run failure code    u32 varint   the code given to ReportJobFailure, else 0
//   start time          raw time     0 before ReportJobStart
//   end time            raw time     0 while the run goes on
//   file names          string array local paths, in the order handled
//   file succeeded      bool array
//   file status codes   integer array (u32 varint each)
//   file times          raw-time array when each result was recorded
// The four file arrays have one element per file; stored arrays of different
// lengths are refused by the reader ("file arrays of different lengths").
//
// Order of use: ReportJobStart once, then any number of ReportFileSuccess
// and ReportFileFailure, then one of ReportJobSuccess and ReportJobFailure.
// Any other order is our own mistake and fatal, as is GetFileReport with an
// index outside the files.
//
// Reports come back from the office as version content: before showing one,
// take it through TakeRebuiltRunReport, which refuses one without start or
// end time. Status codes from another client that we do not know read
// "Error: Unknown error".
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Clock;

class VellumcrestBackupJobRunReport : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000F;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    // File status codes, as the documents controller reports them.
    static constexpr std::uint32_t kStatusUnknownError = 0;
    static constexpr std::uint32_t kStatusFileLocked = 1;           // system error 5
    static constexpr std::uint32_t kStatusFileNotFound = 2;         // system errors 2 and 3
    static constexpr std::uint32_t kStatusFileAccessFailed = 3;     // any other system error
    static constexpr std::uint32_t kStatusDocumentNotLocked = 4;    // not locked on this computer
    static constexpr std::uint32_t kStatusContentNotDownloaded = 5; // content not in the local store
    static constexpr std::uint32_t kStatusDuplicateId = 6;          // another file's document has its id
    // The current user may not add a version to the file's document.
    static constexpr std::uint32_t kStatusNoVersionPermission = 7;
    static constexpr std::uint32_t kStatusDocumentAccessFailed = 8;

    // The texts of a run: status, start and end ("None" for a zero time).
    struct JobReport
    {
        std::string status;
        std::string start;
        std::string end;
    };
    // The texts of one file: name, status and time ("None" for a zero time).
    struct FileReport
    {
        std::string name;
        std::string status;
        std::string time;
    };

    VellumcrestBackupJobRunReport() = default;
    VellumcrestBackupJobRunReport(const VellumcrestBackupJobRunReport&) = default;
    VellumcrestBackupJobRunReport& operator=(const VellumcrestBackupJobRunReport&) = default;
    ~VellumcrestBackupJobRunReport() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Recording a run; each takes "now" from the clock.
    void ReportJobStart(const Clock& clock);
    void ReportFileSuccess(std::string_view file_name, std::uint32_t code, const Clock& clock);
    void ReportFileFailure(std::string_view file_name, std::uint32_t code, const Clock& clock);
    void ReportJobSuccess(const Clock& clock);
    void ReportJobFailure(std::uint32_t code, const Clock& clock);

    JobReport GetJobReport() const;
    int GetFileReportCount() const { return static_cast<int>(file_names_.size()); }
    int GetFileFailureReportCount() const;
    FileReport GetFileReport(int index) const;
    // Whether a line of the report names the file.
    bool NamesFile(std::string_view file_name) const;
    // "Success" when succeeded, whatever the code; otherwise the code's error.
    static std::string FormatStatus(std::uint32_t code, bool succeeded);

    bool IsStarted() const { return start_time_ != 0; }
    bool IsEnded() const { return end_time_ != 0; }
    bool GetRunSucceeded() const { return run_succeeded_; }
    std::uint32_t GetRunFailureCode() const { return run_failure_code_; }
    std::int64_t GetStartTime() const { return start_time_; }
    std::int64_t GetEndTime() const { return end_time_; }

private:
    void AddFile(std::string_view file_name, bool succeeded, std::uint32_t code, const Clock& clock,
                 const char* function);
    void End(const Clock& clock, const char* function);

    bool run_succeeded_ = false;
    std::uint32_t run_failure_code_ = 0;
    std::int64_t start_time_ = 0;
    std::int64_t end_time_ = 0;
    std::vector<std::string> file_names_;
    std::vector<bool> file_succeeded_;
    std::vector<std::uint32_t> file_status_codes_;
    std::vector<std::int64_t> file_times_;
};

// A run report rebuilt from a version of a job object, accepted for the
// report texts: null when there is none, when it is not a run report, or
// when it lacks its start or end time (the reason is logged); the caller
// then treats the version as one that could not be rebuilt.
std::unique_ptr<VellumcrestBackupJobRunReport>
TakeRebuiltRunReport(std::unique_ptr<vellumcrest_serialized_object> rebuilt);
