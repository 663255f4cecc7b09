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
    return kTreeClass + u'(' + tree + QStringLiteral(".Item[%1])").arg(node);
}

bool isSkippedClass(const QString &className)
{
    return className == u"TToolBar" || className == u"TToolButton" || className == u"TAction";
}

} // namespace aviary::LanguageKeys
