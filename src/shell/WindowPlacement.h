#pragma once
// Where the main window opens the first time: a large share of the screen's
// free area, centred on it. Later starts restore what the user left.
#include <QRect>

namespace aviary {

// The share of the free area the window takes: nearly all of its width, for
// the wide tables of the larger models, and a margin around it otherwise.
inline constexpr double kFirstStartWidthShare = 0.95;
inline constexpr double kFirstStartHeightShare = 0.9;

QRect firstStartGeometry(const QRect &available);

} // namespace aviary
