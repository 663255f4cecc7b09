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

// The texts inside a component, besides its properties:
// class(component.Item[i]), item i of a list (a combo box);
QString listItem(const QString &className, const QString &component, int item);
// TDBGrid(grid.Column[c].PickList[i]), item i of column c's pick list;
QString pickListItem(const QString &grid, int column, int item);
// TDBGrid(grid.Column[c].Row[r]), the fixed caption of row r in column c
// (the name of a status event, the type of a user);
QString rowCaption(const QString &grid, int column, int row);
// TDBGrid(grid.Column[c].Checked) and (...Unchecked): what a check-box
// column says beside the box of the current cell.
QString checkCaption(const QString &grid, int column, bool checked);

// Components of these classes are never translated nor dumped.
bool isSkippedClass(const QString &className);
// Only these exact classes have their column titles or nodes translated.
inline const QString kGridClass = QStringLiteral("TDBGrid");
inline const QString kTreeClass = QStringLiteral("TTreeView");

} // namespace aviary::LanguageKeys
