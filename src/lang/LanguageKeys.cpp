/*
 * Builds the keys that language files store texts under, each a class name followed by a
 * parenthesised component name and a part naming the text, and tells which classes translation
 * skips. Keys are plain concatenations, so names holding parentheses or dots pass through
 * unchanged.
 */
#include "LanguageKeys.h"

namespace aviary::LanguageKeys {

QString property(const QString &className, const QString &component, const QString &propertyName)
{
    return className + u'(' + component + u'.' + propertyName + u')';
}

QString columnTitle(const QString &grid, int column)
{
    return property(kGridClass, grid, QStringLiteral("Title[%1].Caption").arg(column));
}

QString treeNode(const QString &tree, int node)
{
    // The node index closes the key with no property after it, e.g. TTreeView(Tree1.Item[3]).
    return kTreeClass + u'(' + tree + QStringLiteral(".Item[%1])").arg(node);
}

QString listItem(const QString &className, const QString &component, int item)
{
    return className + u'(' + component + QStringLiteral(".Item[%1])").arg(item);
}

QString pickListItem(const QString &grid, int column, int item)
{
    return kGridClass + u'(' + grid + QStringLiteral(".Column[%1].PickList[%2])").arg(column).arg(item);
}

QString rowCaption(const QString &grid, int column, int row)
{
    return kGridClass + u'(' + grid + QStringLiteral(".Column[%1].Row[%2])").arg(column).arg(row);
}

QString checkCaption(const QString &grid, int column, bool checked)
{
    return kGridClass + u'(' + grid + QStringLiteral(".Column[%1].%2)").arg(column).arg(checked ? u"Checked" : u"Unchecked");
}

bool isSkippedClass(const QString &className)
{
    return className == u"TToolBar" || className == u"TToolButton" || className == u"TAction";
}

} // namespace aviary::LanguageKeys
