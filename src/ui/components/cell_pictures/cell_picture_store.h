#pragma once
// The process's store of drawn item view cells, shared by every view that
// keeps cell pictures: a view repainted with rows that only moved (a log
// pane's new line pushes the others up) copies each unchanged cell's
// picture instead of laying out and drawing its text again. It holds the
// most recently used pictures up to a number of bytes, enough for the cells
// of a few windows' lists; a picture not used for a while is drawn again.
// The line edits' panels are kept here too (KeepLineEditPanels), their keys
// told apart from the cells' by their first word.
#include <QFont>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// Everything that decides a cell's picture, compared exactly.
struct CellPictureKey
{
    QString text;
    QFont font;
    QFont painter_font;
    std::vector<quint64> words;
    bool operator==(const CellPictureKey&) const = default;
};

size_t qHash(const CellPictureKey& key, size_t seed = 0) noexcept;

// The picture kept for the key, or nullptr.
const QImage* FindCellPicture(const CellPictureKey& key);
// Keeps the picture, the least recently used ones making room.
void KeepCellPicture(CellPictureKey key, const QImage& picture);
// Forgets every picture, its pixels overwritten first: a session's end
// calls it, so that no picture of the session's texts outlives it.
void ForgetCellPictures();

// The bytes of pictures the store holds at most.
constexpr std::size_t kCellPictureBytes = 12u << 20;
