/*
 * Wraps file input and output for the commands so each failure is printed once where it happens
 * and comes back as false. writeOutput sends "-" to standard output and replaces any other path
 * atomically, and installedKey fetches the model's image key. writeConfigFile runs the key lookup,
 * the layout encoding, the file encoding and the write in that order, stopping at the first
 * failure, so nothing reaches the path unless every earlier step passed. readConfigFile checks the
 * key, the input, the byte length and then the decoded file's checks before it hands back the
 * plain image.
 */
#include "CliFiles.h"

#include "AtomicFile.h"
#include "CliCommand.h"
#include "ConfigFile.h"
#include "ImageKeys.h"

#include <QDir>

namespace aviary::cli {

// The read is capped at ConfigFile::kMaxReadBytes, and on failure the helper's error text is
// printed unchanged.
bool readInput(const QString &path, QByteArray *data)
{
    QString error;
    if (readFileWithin(path, ConfigFile::kMaxReadBytes, data, &error, true))
        return true;
    printError(error);
    return false;
}

bool writeOutput(const QString &path, const QByteArray &data)
{
    // Only a path of exactly "-" skips the atomic write, so its result is printOut's.
    if (path == QLatin1String("-"))
        return printOut(data);
    QString error;
    if (writeFileAtomically(path, data, &error))
        return true;
    // The suffix tells the user the target was left as it was.
    printError(error + QStringLiteral(" (nothing was written)"));
    return false;
}

bool installedKey(Model model, QByteArray *key)
{
    *key = ImageKeys::installed().keyFor(model);
    // An empty key means none is installed for the model. The message names the model and the key
    // file's path in native separators, so the user knows where the key belongs.
    if (!key->isEmpty())
        return true;
    printError(QStringLiteral("the image key of %1 is not installed; it belongs in \"%2\"")
                   .arg(modelId(model), QDir::toNativeSeparators(ImageKeys::installedPath())));
    return false;
}

bool writeConfigFile(const CliModel &model, const ConfigValue &value, const QString &path)
{
    QByteArray key;
    // The key is fetched first, so a missing key fails before any encoding work or output.
    if (!installedKey(model.model, &key))
        return false;
    const Layout &layout = model.layout();
    const Layout::Encoded encoded = layout.encode(value);
    // Every field error is printed, not just the first, followed by one closing line.
    if (!encoded.ok()) {
        for (const FieldError &e : encoded.errors)
            printError(e.text());
        printError(QStringLiteral("nothing was written"));
        return false;
    }
    ConfigFile::Check check = ConfigFile::Check::Ok;
    const QByteArray file = ConfigFile::encode(model.model, encoded.image, key, &check);
    // An empty result is ConfigFile::encode's failure signal; check then holds the reason, which
    // describe turns into text.
    if (file.isEmpty()) {
        printError(ConfigFile::describe(check));
        return false;
    }
    return writeOutput(path, file);
}

bool readConfigFile(const CliModel &model, const QString &path, QByteArray *plainImage)
{
    QByteArray key;
    QByteArray bytes;
    // The || short-circuits, so with no installed key the input is never read and standard input
    // is left unconsumed.
    if (!installedKey(model.model, &key) || !readInput(path, &bytes))
        return false;
    // The window's rule: a file of any other length is not this model's.
    if (!ConfigFile::openableSize(model.model, bytes.size())) {
        // The first arg fills %1 and both %2 with the path and the model id, the next fills %3
        // with the length, the last fills %4 with the allowed sizes.
        printError(QStringLiteral("%1: not a good %2 configuration file: it is %3 bytes; a %2 configuration file is %4")
                       .arg(QDir::toNativeSeparators(path), modelId(model.model))
                       .arg(bytes.size())
                       .arg(ConfigFile::openableSizesText(model.model)));
        return false;
    }
    // A file of the right length can still fail its checks here; decoded.check says which one.
    const ConfigFile::Decoded decoded = ConfigFile::decode(model.model, bytes, key);
    if (!decoded.ok()) {
        printError(QStringLiteral("%1: not a good %2 configuration file: %3")
                       .arg(QDir::toNativeSeparators(path), modelId(model.model), ConfigFile::describe(decoded.check)));
        return false;
    }
    *plainImage = decoded.image;
    return true;
}

bool printDifferences(const Layout &layout, const QVector<ConfigDifference> &differences, bool json)
{
    // With json the whole list goes out in one write through differencesJson, an empty list
    // included.
    if (json)
        return printOut(differencesJson(layout, differences));
    QString text;
    // One tab-separated line per difference; an empty list still calls printOut, with an empty
    // buffer.
    for (const ConfigDifference &d : differences)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(d.where(), ConfigDifference::valueText(d.a), ConfigDifference::valueText(d.b));
    return printOut(text.toUtf8());
}

} // namespace aviary::cli
