// A configuration file of any model, opened as the program and aviary-cli
// open one: file bytes -> plain image -> the value the window shows. What a
// file shows must be writable as it stands.
//
// Input: a selector byte, then the bytes. The selector's low bits pick the
// model; with its high bit set the bytes are a plain image that is sealed
// into a valid file of the model first, so that mutations reach the layout
// behind the checksums.
#include "ConfigFile.h"
#include "FuzzLayouts.h"
#include "OspreyModules.h"

using namespace aviary;
using namespace aviary::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const LayoutModel &m = layoutModel(data[0]);
    const Layout &layout = m.layout();
    const QByteArray key = keys().keyFor(m.model);
    QByteArray file = bytesOf(data + 1, size - 1);
    if (data[0] & 0x80) {
        QByteArray plain = file.left(layout.imageSize());
        plain.resize(layout.imageSize(), '\0');
        ConfigFile::Check sealed = ConfigFile::Check::Ok;
        file = ConfigFile::encode(m.model, plain, key, &sealed);
        check(sealed == ConfigFile::Check::Ok, "a plain image of the model's size seals into a file");
    }

    // A default configuration of the Finch family is checked by its trailing
    // checksum instead (the purpose changes nothing for the other models);
    // the layout sees each image that opens once.
    const std::optional<FileForm> form = ConfigFile::formFor(m.model);
    const bool twoChecksums = form && form->innerChecksum && form->trailingChecksum;
    QByteArray shown;
    for (FilePurpose purpose : {FilePurpose::Open, FilePurpose::Default}) {
        if (purpose == FilePurpose::Default && !twoChecksums)
            break;
        const ConfigFile::Decoded decoded = ConfigFile::decode(m.model, file, key, purpose);
        if (!decoded.ok() || decoded.image == shown)
            continue;
        shown = decoded.image;
        check(decoded.image.size() == layout.imageSize(), "a decoded image has the model's size");
        const ConfigValue value = layout.decode(decoded.image);
        for (const FieldError &error : layout.validate(value))
            fail(qPrintable(QStringLiteral("what an image shows passes the checks of a value: ") + error.text()));
        const Layout::Encoded once = layout.encode(value);
        check(once.ok(), "what an image shows encodes");
        check(layout.encode(layout.decode(once.image)).image == once.image, "encode, decode, encode is the identity");
        if (m.model == Model::Osprey)
            osprey::unknownModuleNotes(decoded.image);
    }
    return 0;
}
