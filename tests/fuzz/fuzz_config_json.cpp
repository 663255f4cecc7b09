// A configuration as JSON text, taken as aviary-cli encode takes it: JSON ->
// value -> image -> file. A value that passes the checks and encodes must
// give a file that opens again and shows the same configuration. Any text
// reads as QJsonDocument reads it: the same value and the same errors.
//
// Input: a selector byte picking the model, then the JSON text.
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "FuzzLayouts.h"

using namespace aviary;
using namespace aviary::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const LayoutModel &m = layoutModel(data[0]);
    const Layout &layout = m.layout();
    const QByteArray text = bytesOf(data + 1, size - 1);
    QVector<FieldError> errors;
    const ConfigValue value = ConfigJson::fromJson(layout, text, &errors);
    QVector<FieldError> documentErrors;
    const ConfigValue document = ConfigJson::fromJsonDocument(layout, text, &documentErrors);
    check(errors.size() == documentErrors.size(), "JSON gives the errors QJsonDocument gives");
    for (int i = 0; i < errors.size(); ++i)
        check(errors[i].text() == documentErrors[i].text(), "JSON gives the errors QJsonDocument gives");
    check(!errors.isEmpty() || value == document, "JSON gives the value QJsonDocument gives");
    if (!errors.isEmpty() || !layout.validate(value).isEmpty())
        return 0;
    const Layout::Encoded encoded = layout.encode(value);
    if (!encoded.ok())
        return 0;
    check(encoded.image.size() == layout.imageSize(), "an encoded image has the model's size");

    const QByteArray key = keys().keyFor(m.model);
    const QByteArray file = ConfigFile::encode(m.model, encoded.image, key);
    check(!file.isEmpty(), "an encoded image makes a file");
    const ConfigFile::Decoded decoded = ConfigFile::decode(m.model, file, key);
    check(decoded.ok(), "a written file opens");
    check(decoded.image == encoded.image, "a written file holds the image written");

    // The file shown as JSON and taken back gives the same image.
    const ConfigValue shown = layout.decode(decoded.image);
    const QByteArray json = ConfigJson::toJson(layout, shown);
    const ConfigValue again = ConfigJson::fromJson(layout, json, &errors);
    check(errors.isEmpty(), "JSON of a file is taken back without errors");
    const Layout::Encoded reencoded = layout.encode(again);
    check(reencoded.ok() && reencoded.image == layout.encode(shown).image, "JSON of a file encodes to the same image");
    return 0;
}
