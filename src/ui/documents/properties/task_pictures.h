#pragma once
// The pictograms of a task's state, drawn here rather than loaded: 16
// pixels wide on white, which counts as transparent; in this order.
#include <QIcon>
#include <QList>

inline constexpr int kTaskImageSide = 16;
inline constexpr int kTaskImageOpen = 0;
inline constexpr int kTaskImageOverdue = 1;
inline constexpr int kTaskImageCompleted = 2;

QList<QIcon> MakeTaskStateIcons();
