#pragma once
// A dialog whose content needs more than the room it may take (its screen's
// available area) shows that content in a scrolled area filling the
// dialog, which then takes no more than that room. The content keeps what
// it needs as its smallest size; placed controls keep their coordinates in
// it, and anchored ones follow its size (ScalableDesign::FollowSizeOf).
// Once scrolled, the dialog stays so.
class QSize;
class QWidget;

// True when the content is now (or was already) scrolled.
bool ScrollContentBeyond(QWidget& dialog, const QSize& room);
