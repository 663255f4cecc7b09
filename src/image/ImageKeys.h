#pragma once
// Per-model scrambler keys. They must equal the devices' keys, so they are
// settings, read from "imagekeys.ini" beside the program, never literals in
// code. Keys are secrets: never log or show them.
#include "Model.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace aviary {

class ImageKeys
{
public:
    static constexpr int kKeyLength = 10;

    // Reads the [ImageKeys] group of an INI file. Missing or malformed keys
    // (not 10 printable ASCII characters) are left out.
    static ImageKeys fromFile(const QString &path);

    // The keys staged beside the running program (or in $AVIARY_DATA_DIR).
    static const ImageKeys &installed();
    static QString installedPath();

    // Empty when the model has no image (Puffin) or its key is missing.
    QByteArray keyFor(Model model) const;
    bool has(Model model) const { return !keyFor(model).isEmpty(); }

    // The settings entry that holds a model's key ("Heron" serves Heron3 and Osprey).
    static std::optional<QString> entryFor(Model model);

private:
    std::map<QString, QByteArray> keys_;
};

} // namespace aviary
