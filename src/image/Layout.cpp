/*
 * Converts between a model's configuration image and a ConfigValue, driven by one FieldDescriptor
 * per field and table column. bound reshapes any value to the layout's shape so fields, tables and
 * cells are addressed by position. decodeOnto reads each field and cell over a base value, encode
 * completes a value from the defaults and writes a fresh zeroed image, and validate checks values
 * without writing. Fields switched off by a check box read empty and are not written or checked.
 */
#include "Layout.h"

#include "ConfigFile.h"
#include "FieldCodec.h"

namespace aviary {

namespace {

using fieldcodec::checkOne;
using fieldcodec::decodeOne;
using fieldcodec::emptyOf;
using fieldcodec::encodeOne;

// Tags a message with the descriptor's control and label under key, which for a cell is its cell
// key.
FieldError errorFor(const FieldDescriptor &spec, const QString &key, const QString &message)
{
    return FieldError{key, spec.control, spec.label, message};
}

// E.g. table "alarms", row 3, column "code" gives "alarms[3].code".
QString cellKey(const QString &table, int row, const QString &column)
{
    return QStringLiteral("%1[%2].%3").arg(table).arg(row).arg(column);
}

} // namespace

QString FieldError::text() const
{
    QString where = key;
    // With key "accountNumber", control "Edit2" and label "Account" this gives accountNumber
    // (Edit2 "Account"): message; a control equal to the key is left out.
    if (!control.isEmpty() && control != key)
        where += label.isEmpty() ? QStringLiteral(" (%1)").arg(control)
                                 : QStringLiteral(" (%1 \"%2\")").arg(control, label);
    return where + QStringLiteral(": ") + message;
}

Layout::Layout(Model model, int imageSize, bool innerChecksum, QVector<FieldDescriptor> fields, QVector<TableDescriptor> tables,
               Quirks quirks)
    : model_(model), imageSize_(imageSize), innerChecksum_(innerChecksum), fields_(std::move(fields)),
      tables_(std::move(tables)), quirks_(std::move(quirks)), shape_(ConfigValue::Shape::ofLayout(fields_, tables_))
{
    // -1 without enabledBy; a negative index makes switchedOff look the box up by key in the value
    // instead.
    for (const FieldDescriptor &f : fields_)
        switchIndex_.append(f.enabledBy.isEmpty() ? -1 : fieldIndex(f.enabledBy));
    // Defaults are each field's defaultValue and each table's defaultRows resized to rowCount,
    // dropping extra default rows and adding default-constructed ones.
    defaults_ = emptyValue();
    for (int i = 0; i < fields_.size(); ++i)
        defaults_.setFieldAt(i, fields_[i].defaultValue);
    for (const TableDescriptor &t : tables_) {
        QVector<TableRow> rows = t.defaultRows;
        rows.resize(t.rowCount);
        defaults_.setRows(t.key, rows);
    }
}

const FieldDescriptor *Layout::field(const QString &key) const
{
    const int i = fieldIndex(key);
    return i >= 0 ? &fields_[i] : nullptr;
}

const FieldDescriptor *Layout::fieldByControl(const QString &objectName) const
{
    return findByName(fields_, &FieldDescriptor::control, objectName);
}

const TableDescriptor *Layout::table(const QString &key) const
{
    const int t = tableIndex(key);
    return t >= 0 ? &tables_[t] : nullptr;
}

const TableDescriptor *Layout::tableByControl(const QString &objectName) const
{
    return findByName(tables_, &TableDescriptor::control, objectName);
}

ConfigValue Layout::bound(const ConfigValue &value) const
{
    // A value of this shape, or of one extending it, is kept as is; anything else is reshaped, so
    // positions match fields_ and tables_.
    if (value.shape() && value.shape()->extends(shape_.get()))
        return value;
    return value.reshaped(shape_);
}

bool Layout::switchedOff(int i, const ConfigValue &value) const
{
    const FieldDescriptor &f = fields_[i];
    if (f.enabledBy.isEmpty())
        return false;
    const int box = switchIndex_[i];
    std::optional<FieldValue> elsewhere; // a check box the layout does not have
    const FieldValue *on = nullptr;
    if (box >= 0) {
        on = value.fieldAt(box);
    } else if ((elsewhere = value.field(f.enabledBy))) {
        on = &*elsewhere;
    }
    // A stored check state decides; with none, or a non-bool, the field is off only when its box
    // is in the layout and unchecked by default.
    if (on && std::holds_alternative<bool>(*on))
        return !std::get<bool>(*on);
    return box >= 0 && !std::get<bool>(fields_[box].defaultValue);
}

void Layout::applySwitches(ConfigValue &value) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (switchedOff(i, value))
            value.setFieldAt(i, emptyOf(fields_[i].kind));
}

ConfigValue Layout::normalized(const ConfigValue &value) const
{
    ConfigValue v = bound(value);
    applySwitches(v);
    if (quirks_.normalize)
        quirks_.normalize(v);
    return v;
}

ConfigValue Layout::decode(const QByteArray &source) const { return decodeOnto(source, defaults_); }

ConfigValue Layout::decodeOnto(const QByteArray &source, ConfigValue base) const
{
    QByteArray image = source;
    // E.g. with imageSize_ 256 a 200-byte source gets 56 zero bytes and a 300-byte one loses its
    // last 44, so every offset lies inside.
    if (image.size() != imageSize_) {
        image = source.left(imageSize_);
        image.append(QByteArray(imageSize_ - image.size(), '\0'));
    }

    ConfigValue value = bound(base);
    base = ConfigValue(); // so that value alone may hold its storage
    // Each field and cell is what the image holds or what it was: built
    // anew where the storage is shared (with the defaults, say), so that
    // nothing is copied only to be overwritten.
    const auto decodeAll = [](QVector<ConfigValue::Slot> &places, qsizetype count, const auto &decodeAt) {
        // Sole owner: slots are decoded in place; a nullopt from decodeAt, or a slot at or past
        // count, keeps its value.
        if (places.isDetached()) {
            for (qsizetype i = 0; i < count; ++i)
                if (auto v = decodeAt(i, places[i]))
                    places[i] = std::move(v);
            return;
        }
        QVector<ConfigValue::Slot> fresh;
        fresh.reserve(places.size());
        for (qsizetype i = 0; i < places.size(); ++i) {
            std::optional<FieldValue> v = i < count ? decodeAt(i, places.at(i)) : std::nullopt;
            fresh.append(v ? std::move(v) : places.at(i));
        }
        places = std::move(fresh);
    };
    decodeAll(value.fields_, fields_.size(), [&](qsizetype i, const ConfigValue::Slot &now) {
        const FieldDescriptor &f = fields_[i];
        return decodeOne(f, image, f.offset, 0, now);
    });
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        const int columns = int(spec.columns.size());
        // With all rows present the cells are decoded in the flat array, whose stride is the
        // value's column count and may exceed the described columns.
        if (value.rowCountAt(t) >= spec.rowCount) {
            ConfigValue::Table &table = value.tables_[t];
            const int stride = table.columns;
            decodeAll(table.cells, qsizetype(spec.rowCount) * stride, [&](qsizetype at, const ConfigValue::Slot &now) {
                // E.g. stride 4 with 3 described columns: at 9 is row 2, column 1; at 11 is column
                // 3, undescribed, so it keeps its value.
                const int row = int(at / stride);
                const int c = int(at % stride);
                if (c >= columns)
                    return std::optional<FieldValue>();
                const FieldDescriptor &column = spec.columns[c];
                // Offset 0x40, stride 8 and row 2 put the cell at 0x50; the row's default text
                // comes from defaults_.
                return decodeOne(column, image, column.offset + column.stride * row, row, now,
                                 defaults_.cellAt(t, row, c));
            });
            continue;
        }
        // Rows are added as cells are read into them.
        for (int row = 0; row < spec.rowCount; ++row)
            for (int c = 0; c < columns; ++c) {
                const FieldDescriptor &column = spec.columns[c];
                // No current value is passed, so no decoded text is shared with an earlier one; a
                // cell that decodes to nullopt is not set.
                if (auto v = decodeOne(column, image, column.offset + column.stride * row, row, std::nullopt,
                                       defaults_.cellAt(t, row, c)))
                    value.setCellAt(t, row, c, std::move(*v));
            }
    }
    // Switches empty their fields before afterDecode sees the value with the padded image, and
    // normalize runs last.
    applySwitches(value);
    if (quirks_.afterDecode)
        quirks_.afterDecode(image, value);
    if (quirks_.normalize)
        quirks_.normalize(value);
    return value;
}

ConfigValue Layout::completed(const ConfigValue &given) const
{
    ConfigValue value = bound(given);
    for (int i = 0; i < fields_.size(); ++i)
        if (!value.fields_.at(i))
            value.fields_[i] = defaults_.fields_.at(i);
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        // Rows only grow: a missing or short table gets rowCount rows, longer ones keep theirs.
        if (!value.hasTableAt(t) || value.rowCountAt(t) < spec.rowCount)
            value.setRowCountAt(t, qMax(spec.rowCount, value.rowCountAt(t)));
        const ConfigValue::Table &from = defaults_.tables_.at(t);
        const int stride = value.tables_.at(t).columns;
        for (int row = 0; row < spec.rowCount; ++row)
            for (int c = 0; c < spec.columns.size(); ++c)
                if (!value.tables_.at(t).cells.at(qsizetype(row) * stride + c))
                    if (const auto &d = from.cells.at(qsizetype(row) * from.columns + c))
                        value.tables_[t].cells[qsizetype(row) * stride + c] = d;
    }
    return value;
}

Layout::Encoded Layout::encode(const ConfigValue &given) const
{
    // Missing fields and rows take their defaults.
    ConfigValue value = completed(given);
    if (quirks_.normalize)
        quirks_.normalize(value);

    Encoded result;
    QByteArray image(imageSize_, '\0');
    for (int i = 0; i < fields_.size(); ++i) {
        const FieldDescriptor &f = fields_[i];
        if (switchedOff(i, value))
            continue; // its bytes stay 0
        const QString error = encodeOne(f, *value.fieldAt(i), &image, f.offset, 0);
        if (!error.isEmpty())
            result.errors << errorFor(f, f.key, error);
    }
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        const ConfigValue::Table &table = value.tables_.at(t);
        for (int row = 0; row < spec.rowCount; ++row)
            for (int col = 0; col < spec.columns.size(); ++col) {
                const FieldDescriptor &c = spec.columns[col];
                const ConfigValue::Slot &v = table.cells.at(qsizetype(row) * table.columns + col);
                // A cell with no value after completion is an error only in a stored column.
                const QString error = v ? encodeOne(c, *v, &image, c.offset + c.stride * row, row)
                                        : (c.stored() ? QStringLiteral("has no value") : QString());
                if (!error.isEmpty()) {
                    result.errors << errorFor(c, cellKey(spec.key, row, c.key), error);
                    result.errors.last().table = spec.key;
                    result.errors.last().row = row;
                }
            }
    }
    // On any error no image is returned and neither afterEncode nor the checksum runs.
    if (!result.ok())
        return result;
    if (quirks_.afterEncode)
        quirks_.afterEncode(value, image);
    // The checksum is set last, so it covers the bytes afterEncode writes.
    if (innerChecksum_)
        ConfigFile::setInnerChecksum(image);
    result.image = image;
    return result;
}

QVector<FieldError> Layout::validate(const ConfigValue &given) const
{
    const ConfigValue value = bound(given);
    const ConfigValue::Shape &shape = *value.shape();
    QVector<FieldError> errors;
    QByteArray scratch;
    // Walks the value's shape, which may extend the layout's: positions past fields_ are keys this
    // model lacks. Absent values are skipped.
    for (int i : shape.sortedFields()) {
        const FieldValue *v = value.fieldAt(i);
        if (!v)
            continue;
        if (i >= fields_.size()) {
            errors << FieldError{shape.fieldKey(i), {}, {}, QStringLiteral("is not a field of this model")};
            continue;
        }
        const FieldDescriptor &f = fields_[i];
        // Switched-off fields go unchecked, as encode skips them; scratch is one buffer for all
        // checks, made by checkOne on first need.
        const QString error = switchedOff(i, value) ? QString() : checkOne(f, *v, imageSize_, 0, scratch);
        if (!error.isEmpty())
            errors << errorFor(f, f.key, error);
    }
    for (int t : shape.sortedTables()) {
        if (!value.hasTableAt(t))
            continue;
        const ConfigValue::Shape::Table &columns = shape.table(t);
        if (t >= tables_.size()) {
            errors << FieldError{columns.key, {}, {}, QStringLiteral("is not a table of this model")};
            continue;
        }
        const TableDescriptor &spec = tables_[t];
        const int rows = value.rowCountAt(t);
        // Too many rows give one table error, and only the first rowCount rows are checked.
        if (rows > spec.rowCount)
            errors << FieldError{spec.key, spec.control, {},
                                 QStringLiteral("has %1 rows; the table has %2").arg(rows).arg(spec.rowCount)};
        for (int row = 0; row < qMin(rows, spec.rowCount); ++row)
            for (int c : columns.sortedColumns) {
                const FieldValue *v = value.cellAt(t, row, c);
                if (!v)
                    continue;
                if (c >= spec.columns.size()) {
                    errors << FieldError{cellKey(spec.key, row, columns.columns[c]), {}, {},
                                         QStringLiteral("is not a column of this table")};
                    continue;
                }
                const FieldDescriptor &column = spec.columns[c];
                // The row matters to RowBit columns, whose bit is bit + row.
                const QString error = checkOne(column, *v, imageSize_, row, scratch);
                if (!error.isEmpty())
                    errors << errorFor(column, cellKey(spec.key, row, column.key), error);
            }
    }
    return errors;
}

} // namespace aviary
