#pragma once
// File handling shared by the commands: reading inputs, writing outputs
// atomically, turning values into configuration files. Each prints its own
// error and returns false on failure.
#include "CliModels.h"
#include "ConfigDiff.h"
#include "ConfigValue.h"

#include <QByteArray>
#include <QString>

namespace aviary::cli {

// "-" reads standard input; either is refused above ConfigFile::kMaxReadBytes.
bool readInput(const QString &path, QByteArray *data);
// "-" writes standard output; anything else is replaced atomically.
bool writeOutput(const QString &path, const QByteArray &data);

// The model's installed image key, or an error naming the key file.
bool installedKey(Model model, QByteArray *key);

// A value that passed the window's limits, as the model's file image, written to path.
bool writeConfigFile(const CliModel &model, const ConfigValue &value, const QString &path);

// The plain image of a configuration file's bytes, or an error saying which
// check failed. A file of a length the window does not open is refused too.
bool readConfigFile(const CliModel &model, const QString &path, QByteArray *plainImage);

// The differences on standard output: one line per row, its place, the first
// and the second value separated by tabs, or with json the JSON list.
bool printDifferences(const Layout &layout, const QVector<ConfigDifference> &differences, bool json);

} // namespace aviary::cli
