/*
 * The same two column lookups for TableSpec, by key and by control, both through findByName over
 * columns.
 */
#include "TableSpec.h"

namespace aviary {

const FieldSpec *TableSpec::column(const QString &columnKey) const
{
    return findByName(columns, &FieldSpec::key, columnKey);
}

const FieldSpec *TableSpec::columnByControl(const QString &fieldName) const
{
    return findByName(columns, &FieldSpec::control, fieldName);
}

} // namespace aviary
