#pragma once
// Control ids, texts and profile entries of the backup job wizard and the
// backup report dialogs.
#include <QString>

// The banner picture across the top of every page and dialog.
inline constexpr int kIdBackupBanner = 1201;

// Files page.
inline constexpr int kIdBackupFilesTree = 1526;
inline constexpr int kIdBackupFilesText = 1295;

// Schedule page.
inline constexpr int kIdBackupJobName = 1431;
inline constexpr int kIdBackupNameText = 1296;
inline constexpr int kIdBackupScheduleText = 1297;
inline constexpr int kIdBackupAbortText = 1528;
inline constexpr int kIdBackupRunNow = 1114;
inline constexpr int kIdBackupRunOnce = 1123;
inline constexpr int kIdBackupRunDaily = 1160;
inline constexpr int kIdBackupRunWeekly = 1177;
inline constexpr int kIdBackupRunMonthly = 1237;
inline constexpr int kIdBackupOnceDate = 1291;
inline constexpr int kIdBackupOnceTime = 1292;
inline constexpr int kIdBackupDailyTime = 1294;
inline constexpr int kIdBackupWeekday = 1403;
inline constexpr int kIdBackupWeeklyTime = 1293;
inline constexpr int kIdBackupMonthDay = 1030;
inline constexpr int kIdBackupMonthlyTime = 1527;
inline constexpr int kIdBackupAbortEnabled = 1524;
inline constexpr int kIdBackupAbortHours = 1303;
inline constexpr int kIdBackupHoursText = 1300;

// Report dialogs.
inline constexpr int kIdBackupListCaption = 1299;
inline constexpr int kIdBackupReportList = 1298;
inline constexpr int kIdBackupReportDetails = 1555;
inline constexpr int kIdBackupDetailsList = 1529;
inline constexpr int kIdBackupHelp = 57670;
inline constexpr int kBackupReportIconResource = 196;

// "Dialog Settings" entries; the lists' entries are beside CszListCtrl's.
inline const QString kBackupWizardPlacementEntry = QStringLiteral("Backup Job Wizard");
inline const QString kBackupReportPlacementEntry = QStringLiteral("Backup Report Dialog");
inline const QString kBackupReportDetailsPlacementEntry = QStringLiteral("Backup Report Details Dialog");
