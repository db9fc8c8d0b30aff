/*
 * Tells the user that a command needs content that still has to be downloaded, shows the size and
 * asks how to go on. The constructor builds the text from the caller's two words; OnInitDialog may
 * then answer OK by itself from the user's options. Nothing is downloaded here: the prompt only
 * answers with a code.
 */
#include "ui/documents/prompts/download_and_command_prompt_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr std::uint64_t kLargestSizeInBytes = 1024;

} // namespace

DownloadAndCommandPromptDialog::DownloadAndCommandPromptDialog(bool several, const QString& participle,
                                                               const QString& verb, bool command_possible,
                                                               CCentralInterface& central, std::uint64_t size,
                                                               QWidget* parent, PromptNumberFormat format)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Download Required")),
      command_possible_(command_possible), central_(central), size_(size)
{
    VC_CHECK(!participle.isEmpty() && !verb.isEmpty(),
             "DownloadAndCommandPromptDialog::DownloadAndCommandPromptDialog");
    // With one document and "edited" this reads "You must download this document before it can be
    // edited."
    AddText(QStringLiteral("You must download ") +
            (several ? QStringLiteral("these documents before they")
                     : QStringLiteral("this document before it")) +
            QStringLiteral(" can be ") + participle + QLatin1Char('.'));
    AddText(QStringLiteral("Do you wish to download now?"));
    auto* size_row = new QHBoxLayout;
    size_row->addWidget(new QLabel(QStringLiteral("Download size:"), this));
    auto* size_text = new QLabel(SizeText(size, format), this);
    size_text->setObjectName(QStringLiteral("downloadSize"));
    size_row->addWidget(size_text);
    size_row->addStretch();
    AddToColumn(size_row);
    // In a button's text "&&" shows one ampersand; a single one would mark a shortcut key.
    QPushButton* download_and_run = AddButton(QStringLiteral("Download && ") + verb, kPromptOk);
    download_and_run->setEnabled(command_possible);
    download_and_run->setDefault(command_possible);
    // When the command cannot follow, the first button is disabled, so the default moves to the
    // download alone.
    AddButton(QStringLiteral("Download Only"), kIdDownloadOnly)->setDefault(!command_possible);
    AddCancelAndHelp();
}

QString DownloadAndCommandPromptDialog::SizeText(std::uint64_t size, PromptNumberFormat format)
{
    // Both branches fit a signed 64-bit count: at most 1024 bytes, or a size
    // divided by 1024.
    if (size <= kLargestSizeInBytes)
        return GroupedNumber(static_cast<std::int64_t>(size), format) + QStringLiteral(" bytes");
    // The integer division cuts: 1025 and 2047 bytes both give 1 KB and 2048 gives 2 KB, while
    // 1024 is still shown in bytes.
    return GroupedNumber(static_cast<std::int64_t>(size / 1024), format) + QStringLiteral(" KB");
}

void DownloadAndCommandPromptDialog::OnInitDialog()
{
    // command_possible_ is tested too, because OK also stands for running the command. The limit
    // is compared with a count of bytes, and a size equal to it still passes.
    const COptions::StoredItems& options = central_.GetUserOptions().Items();
    if (command_possible_ && options.automatic_download && size_ <= options.automatic_download_limit)
        EndDialog(kPromptOk);
}
