#pragma once
// The prompter a backup dialog asks through: the request's, or the
// program's message box when the request names none.
class Prompter;

Prompter& BackupDialogPrompter(Prompter* given);
