/*
 * Loads per-model scrambler keys from the [ImageKeys] group of an INI file into a map by entry
 * name; Finch and Finchv2 share one entry, as do Heron3 and Osprey, and Puffin has none.
 * installed() reads the file beside the program once, on its first call, and keeps it for the
 * program's life.
 */
#include "ImageKeys.h"

#include "DataDir.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace aviary {

std::optional<QString> ImageKeys::entryFor(Model model)
{
    switch (model) {
    case Model::Lark: return QStringLiteral("Lark");
    case Model::Finch:
    case Model::Finchv2: return QStringLiteral("Finch");
    case Model::Plover: return QStringLiteral("Plover");
    case Model::Heron3:
    case Model::Osprey: return QStringLiteral("Heron");
    case Model::Puffin: return std::nullopt;
    }
    return std::nullopt;
}

ImageKeys ImageKeys::fromFile(const QString &path)
{
    ImageKeys result;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ImageKeys"));
    for (const QString &name : ini.childKeys()) {
        const QByteArray key = ini.value(name).toString().toLatin1();
        // Only entries of exactly kKeyLength printable ASCII characters are kept; others are
        // dropped, so keyFor then gives empty for that model.
        const bool printable = std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
        if (key.size() == kKeyLength && printable)
            result.keys_[name] = key;
    }
    return result;
}

QString ImageKeys::installedPath()
{
    return QDir(programDataDir()).filePath(QStringLiteral("imagekeys.ini"));
}

const ImageKeys &ImageKeys::installed()
{
    static const ImageKeys keys = fromFile(installedPath());
    return keys;
}

QByteArray ImageKeys::keyFor(Model model) const
{
    const auto entry = entryFor(model);
    if (!entry)
        return {};
    const auto it = keys_.find(*entry);
    return it == keys_.end() ? QByteArray() : it->second;
}

} // namespace aviary
