/*
 * Holds the device's configuration image and received firmware, and writes them to the dump paths.
 * load() picks the starting image in order: a configuration file, else a raw image, else the
 * default configuration beside the executable unless blank is set, else a zeroed image. storeImage
 * and storePart replace all or part of the image, apply the alter-byte fault, then dump;
 * storeFirmware replaces the firmware and dumps it.
 */
#include "DeviceState.h"

#include "AtomicFile.h"
#include "ConfigFile.h"
#include "DeviceTraits.h"
#include "Log.h"
#include "WireForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace aviary::devsim {
namespace {

// Finch and Finchv2 share one default file; Puffin has none and starts blank.
QString defaultConfigurationName(Model model)
{
    switch (model) {
    case Model::Lark: return QStringLiteral("Lark_Default.ncfg");
    case Model::Finch:
    case Model::Finchv2: return QStringLiteral("Finch_Default.ncfg");
    case Model::Plover: return QStringLiteral("Plover_Default.ncfg");
    case Model::Heron3: return QStringLiteral("Heronv3_Default.ncfg");
    case Model::Osprey: return QStringLiteral("Osprey_Default.ncfg");
    case Model::Puffin: return {};
    }
    return {};
}

void writeDump(const QString &path, const QByteArray &bytes, const char *what)
{
    QString error;
    // An empty path means that dump is not wanted; a failed write is only logged.
    if (path.isEmpty())
        return;
    if (!writeFileAtomically(path, bytes, &error))
        logLine(QStringLiteral("cannot dump the %1: %2").arg(QLatin1String(what), error));
}

} // namespace

DeviceState::DeviceState(const Options &options, const QByteArray &key) : options_(options), key_(key) {}

bool DeviceState::load(QString &error)
{
    const DeviceTraits &traits = traitsFor(options_.model);
    if (!options_.configPath.isEmpty()) {
        QByteArray bytes;
        if (!readFileWithin(options_.configPath, ConfigFile::kMaxReadBytes, &bytes, &error))
            return false;
        const ConfigFile::Decoded decoded = ConfigFile::decode(options_.model, bytes, key_);
        if (!decoded.ok()) {
            error = QStringLiteral("%1: %2").arg(options_.configPath, ConfigFile::describe(decoded.check));
            return false;
        }
        image_ = decoded.image;
        return true;
    }
    if (!options_.imagePath.isEmpty()) {
        if (!readFileWithin(options_.imagePath, ConfigFile::kMaxReadBytes, &image_, &error))
            return false;
        // A raw image must have exactly the model's image size.
        if (image_.size() != traits.imageSize) {
            error = QStringLiteral("%1 holds %2 bytes; a %3 image has %4")
                        .arg(options_.imagePath)
                        .arg(image_.size())
                        .arg(modelId(options_.model))
                        .arg(traits.imageSize);
            return false;
        }
        // A mismatch only warns; the image is kept as it is, so a read sends the wrong checksum.
        if (traits.innerChecksum && !innerChecksumMatches(image_))
            logLine(QStringLiteral("warning: the image's checksum at 4092 does not match; a read will show it"));
        return true;
    }
    // The default configuration is skipped when blank is set or when it cannot be loaded; either
    // way load still succeeds.
    if (!options_.blank && loadDefaultConfiguration())
        return true;
    // A blank device: every setting 0, the image checksum valid.
    image_ = QByteArray(traits.imageSize, '\0');
    // Setting the checksum makes the zeroed image check out on a read.
    if (traits.innerChecksum)
        setInnerChecksum(image_);
    return true;
}

bool DeviceState::loadDefaultConfiguration()
{
    const QString name = defaultConfigurationName(options_.model);
    if (name.isEmpty())
        return false;
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DefaultConfig/") + name);
    QByteArray bytes;
    // A missing or unreadable default falls back to blank without an error, since no error string
    // is passed.
    if (!QFileInfo::exists(path) || !readFileWithin(path, ConfigFile::kMaxReadBytes, &bytes, nullptr))
        return false;
    const ConfigFile::Decoded decoded = ConfigFile::decode(options_.model, bytes, key_, FilePurpose::Default);
    if (!decoded.ok()) {
        logLine(QStringLiteral("%1 does not open with these keys (%2); starting blank")
                    .arg(path, ConfigFile::describe(decoded.check)));
        return false;
    }
    image_ = decoded.image;
    logVerbose(QStringLiteral("starting from %1").arg(path));
    return true;
}

void DeviceState::storeImage(const QByteArray &plain)
{
    image_ = plain;
    alterStored(0, int(image_.size()));
    dumpImage();
}

void DeviceState::storePart(int index, const QByteArray &plainPart)
{
    // Part index i replaces kPartSize bytes starting at i * kPartSize, e.g. index 1 starts right
    // after the first part.
    image_.replace(index * kPartSize, kPartSize, plainPart);
    alterStored(index * kPartSize, kPartSize);
    dumpImage();
}

void DeviceState::alterStored(int from, int count)
{
    const int offset = options_.faults.alterByte;
    // Only a byte inside the range just stored is altered, so a negative alterByte never alters
    // anything and storePart alters only its own part.
    if (offset < from || offset >= from + count || offset >= image_.size())
        return;
    // Flips the lowest bit of that byte.
    image_[offset] = char(image_[offset] ^ 0x01);
    // The device believes what it holds: its own checksum agrees with it.
    const bool inChecksum = offset >= kInnerChecksumOffset && offset < kInnerChecksumOffset + 4;
    // The checksum is recomputed unless the altered byte lies inside the checksum itself; then the
    // checksum is left disagreeing with the image.
    if (traitsFor(options_.model).innerChecksum && !inChecksum)
        setInnerChecksum(image_);
    logLine(QStringLiteral("stored byte %1 altered (fault)").arg(offset));
}

void DeviceState::storeFirmware(const QByteArray &firmware)
{
    firmware_ = firmware;
    dumpFirmware();
}

void DeviceState::dumpAll() const
{
    dumpImage();
    dumpFirmware();
}

void DeviceState::dumpImage() const
{
    // Nothing is dumped while no image is held.
    if (image_.isEmpty())
        return;
    writeDump(options_.dumpImagePath, image_, "image");
    if (options_.dumpConfigPath.isEmpty())
        return;
    ConfigFile::Check check = ConfigFile::Check::Ok;
    const QByteArray file = ConfigFile::encode(options_.model, image_, key_, &check);
    // encode returns an empty file on failure and reports why in check.
    if (file.isEmpty())
        logLine(QStringLiteral("cannot dump the configuration file: %1").arg(ConfigFile::describe(check)));
    else
        writeDump(options_.dumpConfigPath, file, "configuration file");
}

void DeviceState::dumpFirmware() const
{
    writeDump(options_.dumpFirmwarePath, firmware_, "firmware");
}

} // namespace aviary::devsim
