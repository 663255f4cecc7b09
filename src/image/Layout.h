#pragma once
// A model's configuration image as data: its fields and tables, and the one
// generic conversion between image bytes and a ConfigValue. What is really a
// model's own (a rule tying fields together) comes in as Quirks.
#include "ConfigValue.h"
#include "FieldDescriptor.h"
#include "Model.h"
#include "TableDescriptor.h"

#include <QByteArray>
#include <QVector>
#include <functional>

namespace aviary {

struct FieldError {
    QString key;     // "ebsSerialNumber", "inputs[2].alarmCode" (rows from 0)
    QString control; // "Edit1", "Alarm_Code"
    QString label;   // "Serial Number:"
    QString message; // "is not a decimal number"
    QString table;   // a cell's table key ("inputs"), and its row from 0
    int row = -1;
    QString text() const; // "ebsSerialNumber (Edit1 \"Serial Number:\"): is not a decimal number"
};

class Layout
{
public:
    struct Quirks {
        // Window rules that tie fields together; run on every decoded value
        // and on a copy of every value before it is encoded.
        std::function<void(ConfigValue &)> normalize;
        // After the generic decoding, with the whole image at hand.
        std::function<void(const QByteArray &image, ConfigValue &)> afterDecode;
        // After the generic encoding, before the image checksum.
        std::function<void(const ConfigValue &, QByteArray &image)> afterEncode;
    };

    struct Encoded {
        QByteArray image; // empty when errors is not
        QVector<FieldError> errors;
        bool ok() const { return errors.isEmpty(); }
    };

    Layout(Model model, int imageSize, bool innerChecksum, QVector<FieldDescriptor> fields, QVector<TableDescriptor> tables,
           Quirks quirks = {});

    Model model() const { return model_; }
    int imageSize() const { return imageSize_; }
    bool hasInnerChecksum() const { return innerChecksum_; }
    const QVector<FieldDescriptor> &fields() const { return fields_; }
    const QVector<TableDescriptor> &tables() const { return tables_; }
    const FieldDescriptor *field(const QString &key) const;
    const FieldDescriptor *fieldByControl(const QString &objectName) const;
    const TableDescriptor *table(const QString &key) const;
    const TableDescriptor *tableByControl(const QString &objectName) const;

    // Descriptor indexes by key, -1 for none: fields()[i], tables()[t],
    // tables()[t].columns[c] are the places of a value of this layout.
    int fieldIndex(const QString &key) const { return shape_->fieldIndex(key); }
    int tableIndex(const QString &key) const { return shape_->tableIndex(key); }
    int columnIndex(int table, const QString &key) const { return shape_->columnIndex(table, key); }

    // The form defaults: every field's initial value and the tables' rows.
    // Made once; copies share it until they are changed.
    ConfigValue defaults() const { return defaults_; }
    // A value of this layout with nothing set yet.
    ConfigValue emptyValue() const { return ConfigValue(shape_); }
    // The value in this layout's places (the same value when it has them
    // already), to be read by descriptor index.
    ConfigValue bound(const ConfigValue &value) const;

    // What the window shows for an image: the defaults, every stored field
    // and cell read from the image, then the model's rules. A short image
    // reads as if padded with zero bytes.
    ConfigValue decode(const QByteArray &image) const;
    // The same shown over a value the window already holds: what the image
    // does not set (a text read only when present, a cell the model keeps)
    // stays as it is in base.
    ConfigValue decodeOnto(const QByteArray &image, ConfigValue base) const;

    // The image for a value: cleared, every field written (a field or row
    // missing from the value takes its default), the model's rules, the image
    // checksum at 4092 where the model has one. Fails, naming every field,
    // only where a text cannot be converted (a decimal field that holds no
    // decimal number or one outside the field's range, hexadecimal digits
    // that are not hexadecimal) or a value is of the wrong kind; a field
    // whose range goes beyond its width keeps the low bytes, as the devices
    // expect.
    Encoded encode(const ConfigValue &value) const;

    // What the image cannot store (numbers beyond a field's range, texts
    // longer than their slot or with characters outside Latin-1, items
    // beyond their list, extra rows) and unknown keys: empty when the value
    // can be written as it stands. Everything decode() gives passes; the
    // limits of typing are the window's alone. Callers taking values from outside (files of
    // settings, command lines) check this before encode(). Errors come
    // fields first, then tables, each by key.
    QVector<FieldError> validate(const ConfigValue &value) const;

    // The value with the model's rules applied, and fields whose check box
    // is clear emptied, as the window shows them.
    ConfigValue normalized(const ConfigValue &value) const;

private:
    // Whether the check box that field i depends on is clear in value (a
    // value in this layout's places).
    bool switchedOff(int i, const ConfigValue &value) const;
    void applySwitches(ConfigValue &value) const;
    // The value in this layout's places with every field and the rows up to
    // the row count there, what it lacks taken from the defaults.
    ConfigValue completed(const ConfigValue &value) const;

    Model model_;
    int imageSize_;
    bool innerChecksum_;
    QVector<FieldDescriptor> fields_;
    QVector<TableDescriptor> tables_;
    Quirks quirks_;
    std::shared_ptr<const ConfigValue::Shape> shape_;
    QVector<int> switchIndex_; // per field: the place of its check box, -1 for none
    ConfigValue defaults_;
};

} // namespace aviary
