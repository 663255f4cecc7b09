/*
 * Looks up a table's column descriptors by readable key or by control name, each through
 * findByName over columns.
 */
#include "TableDescriptor.h"

namespace aviary {

const FieldDescriptor *TableDescriptor::column(const QString &columnKey) const
{
    return findByName(columns, &FieldDescriptor::key, columnKey);
}

const FieldDescriptor *TableDescriptor::columnByControl(const QString &fieldName) const
{
    return findByName(columns, &FieldDescriptor::control, fieldName);
}

} // namespace aviary
