#pragma once
// The document prompts' own pictures, drawn rather than loaded: the five flag
// colours and the window icons of the larger prompts.
#include <QIcon>
#include <QImage>
#include <QList>

// Five 16 x 16 flags side by side, in the order red, blue, white, green,
// yellow, on magenta (0xFF00FF), which counts as transparent.
QImage DrawFlagStrip();
// The strip's flags, magenta masked out.
QList<QIcon> FlagImages();

enum class PromptWindowPicture {
    MoveDocuments,
    CheckIn,
    DetectNewFiles,
};

QIcon PromptWindowIcon(PromptWindowPicture picture);
