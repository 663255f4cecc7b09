#pragma once
// How a table model tells the translator which texts of a column are
// captions rather than values, and takes their translations. Values (what
// the configuration holds) never change; only what the column shows does.
#include <Qt>

namespace aviary::CaptionRoles {

// headerData(column, Qt::Horizontal, role) -> QStringList, in English:
inline constexpr int PickList = Qt::UserRole + 0x4C0;      // the items a cell offers
inline constexpr int RowCaptions = Qt::UserRole + 0x4C1;   // per row, a fixed caption or ""
inline constexpr int CheckCaptions = Qt::UserRole + 0x4C2; // {checked, unchecked}, or empty
// setHeaderData(column, Qt::Horizontal, QStringList{english, shown}, ShownText):
// the column shows `shown` wherever it holds (or says) `english`.
inline constexpr int ShownText = Qt::UserRole + 0x4C3;

} // namespace aviary::CaptionRoles
