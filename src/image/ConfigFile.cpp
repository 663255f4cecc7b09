/*
 * Maps each model to its configuration file form and converts plain images to files and back.
 * encode sets the inner checksum, takes a CRC-32 over the plain image, scrambles it with the
 * model's key and pads it to file size, appending the CRC when the form has a trailing checksum.
 * decode descrambles the leading image and checks one checksum, chosen by the form and the
 * purpose. Each result carries a Check, which describe turns into text, and the overloads without
 * a key use the installed one.
 */
#include "ConfigFile.h"

#include "ProgramText.h"

#include "Codec.h"
#include "ImageKeys.h"

#include <QStringList>
#include <QtEndian>

namespace aviary {

namespace {

uint32_t readLe32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
}

void writeLe32(QByteArray &bytes, int offset, uint32_t value)
{
    qToLittleEndian<uint32_t>(value, bytes.data() + offset);
}

uint32_t crc32Of(const QByteArray &bytes, int count)
{
    return Crc32(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(count));
}

} // namespace

std::optional<FileForm> ConfigFile::formFor(Model model)
{
    switch (model) {
    // Osprey's file is its 12288-byte image plus a 4-byte trailing checksum. Puffin has no file
    // form, so every call for it ends in NoFileForm or an empty list.
    case Model::Lark: return FileForm{4096, 8192, true, false};
    case Model::Finch:
    case Model::Finchv2: return FileForm{4096, 8192, true, true};
    case Model::Plover:
    case Model::Heron3: return FileForm{8192, 8192, true, false};
    case Model::Osprey: return FileForm{12288, 12292, false, true};
    case Model::Puffin: return std::nullopt;
    }
    return std::nullopt;
}

QList<qint64> ConfigFile::openableSizes(Model model)
{
    const auto form = formFor(model);
    if (!form)
        return {};
    // A file checked by its inner checksum does not need the clear one.
    if (form->innerChecksum && form->trailingChecksum)
        return {form->imageSize, form->imageSize + 4, form->fileSize};
    return {form->fileSize};
}

bool ConfigFile::openableSize(Model model, qint64 size)
{
    return openableSizes(model).contains(size);
}

QString ConfigFile::openableSizesText(Model model)
{
    QStringList sizes;
    for (qint64 size : openableSizes(model))
        sizes << QString::number(size);
    // Finch reads "4096, 4100 or 8192 bytes" and Lark "8192 bytes".
    const QString last = sizes.isEmpty() ? QString() : sizes.takeLast();
    return (sizes.isEmpty() ? last : sizes.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last)
           + QStringLiteral(" bytes");
}

void ConfigFile::setInnerChecksum(QByteArray &image)
{
    // The CRC-32 of every byte before the offset is stored little-endian at the offset. A shorter
    // image is left unchanged, and innerChecksumMatches reports false for it.
    if (image.size() >= kInnerChecksumOffset + 4)
        writeLe32(image, kInnerChecksumOffset, crc32Of(image, kInnerChecksumOffset));
}

bool ConfigFile::innerChecksumMatches(const QByteArray &image)
{
    return image.size() >= kInnerChecksumOffset + 4
           && readLe32(image, kInnerChecksumOffset) == crc32Of(image, kInnerChecksumOffset);
}

QByteArray ConfigFile::encode(Model model, const QByteArray &plainImage, const QByteArray &key, Check *check)
{
    auto fail = [check](Check c) {
        if (check)
            *check = c;
        return QByteArray();
    };
    const auto form = formFor(model);
    if (!form)
        return fail(Check::NoFileForm);
    if (key.isEmpty())
        return fail(Check::NoKey);
    if (plainImage.size() != form->imageSize)
        return fail(Check::WrongImageSize);

    QByteArray image = plainImage;
    // Detached so the in-place checksum and scramble can never reach the caller's bytes.
    image.detach();
    if (form->innerChecksum)
        setInnerChecksum(image);
    // The clear checksum covers the plain bytes, inner checksum included.
    const uint32_t whole = crc32Of(image, form->imageSize);
    ScrambleImage(reinterpret_cast<uint8_t *>(image.data()), form->imageSize, key.constData(), int(key.size()));

    // The file starts zero-filled, so everything past the image and the checksum stays zero. A
    // Finch file, for example, holds 4096 scrambled bytes, the CRC at 4096 to 4099 and zeros up to
    // 8192.
    QByteArray file(form->fileSize, '\0');
    std::copy(image.cbegin(), image.cend(), file.begin());
    if (form->trailingChecksum)
        writeLe32(file, form->imageSize, whole);
    // Ok is set only here; every failure returns an empty array with its own Check.
    if (check)
        *check = Check::Ok;
    return file;
}

QByteArray ConfigFile::encode(Model model, const QByteArray &plainImage, Check *check)
{
    return encode(model, plainImage, ImageKeys::installed().keyFor(model), check);
}

ConfigFile::Decoded ConfigFile::decode(Model model, const QByteArray &fileBytes, const QByteArray &key,
                                       FilePurpose purpose)
{
    const auto form = formFor(model);
    if (!form)
        return {Check::NoFileForm, {}};
    if (key.isEmpty())
        return {Check::NoKey, {}};
    // Finch files carry both checksums: an opened file is checked by the inner
    // one, a default configuration by the trailing one. Osprey has only the
    // trailing one; the others only the inner one.
    const bool useTrailing = form->trailingChecksum && (!form->innerChecksum || purpose == FilePurpose::Default);
    // Bytes past what is needed are ignored. A 4096-byte Finch file opens but is too short as a
    // default.
    if (fileBytes.size() < form->imageSize + (useTrailing ? 4 : 0))
        return {Check::TooShort, {}};

    QByteArray image = fileBytes.left(form->imageSize);
    image.detach();
    DescrambleImage(reinterpret_cast<uint8_t *>(image.data()), form->imageSize, key.constData(), int(key.size()));

    if (useTrailing) {
        // Compared with the CRC of the descrambled image, the same bytes encode summed.
        if (readLe32(fileBytes, form->imageSize) != crc32Of(image, form->imageSize))
            return {Check::TrailingChecksum, {}};
    } else if (!innerChecksumMatches(image)) {
        return {Check::InnerChecksum, {}};
    }
    return {Check::Ok, image};
}

ConfigFile::Decoded ConfigFile::decode(Model model, const QByteArray &fileBytes, FilePurpose purpose)
{
    return decode(model, fileBytes, ImageKeys::installed().keyFor(model), purpose);
}

namespace {
const ProgramText kOk("FileCheckOk", "ok");
const ProgramText kNoFileForm("FileCheckNoFileForm", "this model has no configuration file form");
const ProgramText kNoKey("FileCheckNoKey", "the image key of this model is not installed");
const ProgramText kWrongImageSize("FileCheckWrongImageSize", "the image is not of this model's size");
const ProgramText kTooShort("FileCheckTooShort", "the file is too short for this model");
const ProgramText kInnerChecksum("FileCheckInnerChecksum",
                                "the image checksum does not match (damaged file or another model)");
const ProgramText kTrailingChecksum("FileCheckTrailingChecksum",
                                   "the file checksum does not match (damaged file or another model)");
} // namespace

QString ConfigFile::describe(Check check)
{
    switch (check) {
    case Check::Ok: return kOk;
    case Check::NoFileForm: return kNoFileForm;
    case Check::NoKey: return kNoKey;
    case Check::WrongImageSize: return kWrongImageSize;
    case Check::TooShort: return kTooShort;
    case Check::InnerChecksum: return kInnerChecksum;
    case Check::TrailingChecksum: return kTrailingChecksum;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace aviary
