#pragma once
// The keys of the language files. They are built from the class names,
// component names and property names of a window, so files made for one
// build keep working with the next as long as the names stay.
#include <QString>

namespace aviary::LanguageKeys {

// class + "(" + component + "." + property + ")", e.g. TLabel(Label1.Caption)
QString property(const QString &className, const QString &component, const QString &propertyName);
// TDBGrid(grid.Title[i].Caption)
QString columnTitle(const QString &grid, int column);
// TTreeView(tree.Item[i]), nodes counted depth first over the whole tree
QString treeNode(const QString &tree, int node);

// Components of these classes are never translated nor dumped.
bool isSkippedClass(const QString &className);
// Only these exact classes have their column titles or nodes translated.
inline const QString kGridClass = QStringLiteral("TDBGrid");
inline const QString kTreeClass = QStringLiteral("TTreeView");

} // namespace aviary::LanguageKeys
