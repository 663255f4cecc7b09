// decode, encode, defaults: between configuration files and JSON.
#include "CliCommand.h"
#include "CliFiles.h"
#include "CliModels.h"
#include "ConfigJson.h"

namespace aviary::cli {

namespace {

// This is the long name of -o for all three commands below. When it is absent, decode and defaults
// write to "-", standard output.
const QString kOutput = QStringLiteral("output");

// -o/--output always takes a value shown as FILE, and each command gives it its own help text.
QCommandLineOption outputOption(const QString &what)
{
    return QCommandLineOption({QStringLiteral("o"), kOutput}, what, QStringLiteral("FILE"));
}

int decode(const QCommandLineParser &parser, const QStringList &args)
{
    const CliModel *model = CliModels::fromParser(parser, QStringLiteral("decode"));
    if (!model)
        return kUsage;
    QByteArray image;
    // A file that readConfigFile refuses, such as one failing its checksum, ends decode with
    // status 1.
    if (!readConfigFile(*model, args.at(0), &image))
        return kFailure;
    const Layout &layout = model->layout();
    // imageNotes is set only for some models. Its notes about the raw image are printed before the
    // JSON is written.
    if (model->imageNotes)
        for (const QString &note : model->imageNotes(image))
            printNote(note);
    // The layout turns the image into a ConfigValue, and ConfigJson then writes that value out
    // against the same layout.
    const QByteArray json = ConfigJson::toJson(layout, layout.decode(image));
    return writeOutput(parser.isSet(kOutput) ? parser.value(kOutput) : QStringLiteral("-"), json) ? kSuccess : kFailure;
}

int encode(const QCommandLineParser &parser, const QStringList &args)
{
    const CliModel *model = CliModels::fromParser(parser, QStringLiteral("encode"));
    if (!model)
        return kUsage;
    // -o is checked before the input is read, so a usage error leaves standard input unread.
    if (!parser.isSet(kOutput))
        return usageError(QStringLiteral("encode"), QStringLiteral("-o OUT.ncfg is required"));
    QByteArray json;
    if (!readInput(args.at(0), &json))
        return kFailure;
    const Layout &layout = model->layout();
    QVector<FieldError> errors;
    // What the JSON leaves out is what the default file holds, which the
    // image can store (the Finch's form starts with no pulse time). A field
    // that its check box switches off there starts as the form has it, in
    // case the JSON switches it on (the Finch's custom MAC).
    ConfigValue start = model->startingValue();
    const ConfigValue form = layout.defaults();
    for (const FieldDescriptor &f : layout.fields())
        if (!f.enabledBy.isEmpty())
            start.setField(f.key, *form.field(f.key));
    // fromJson builds on start: every key the JSON leaves out keeps its value from start, and each
    // type or range complaint is added to errors.
    const ConfigValue value = ConfigJson::fromJson(layout, json, &errors, &start);
    errors += layout.validate(value); // what fromJson refused stays as it starts
    // Every error from both checks is printed, so a single run names all the bad keys, not just
    // the first.
    if (!errors.isEmpty()) {
        for (const FieldError &e : errors)
            printError(e.text());
        printError(QStringLiteral("nothing was written"));
        return kFailure;
    }
    // The file is written only when neither fromJson nor validate reported anything.
    return writeConfigFile(*model, value, parser.value(kOutput)) ? kSuccess : kFailure;
}

int defaults(const QCommandLineParser &parser, const QStringList &)
{
    const CliModel *model = CliModels::fromParser(parser, QStringLiteral("defaults"));
    if (!model)
        return kUsage;
    const Layout &layout = model->layout();
    // With --json, -o names a JSON file and may be left out. Without --json, -o names the
    // configuration file and must be given.
    if (parser.isSet(QStringLiteral("json"))) {
        const QString out = parser.isSet(kOutput) ? parser.value(kOutput) : QStringLiteral("-");
        // Both branches write startingValue(), the model's starting configuration, not
        // layout.defaults().
        return writeOutput(out, ConfigJson::toJson(layout, model->startingValue())) ? kSuccess : kFailure;
    }
    if (!parser.isSet(kOutput))
        return usageError(QStringLiteral("defaults"), QStringLiteral("-o OUT.ncfg or --json is required"));
    return writeConfigFile(*model, model->startingValue(), parser.value(kOutput)) ? kSuccess : kFailure;
}

// The counts 1, 1 and 0, 0 match the single file that decode and encode read and the absence of
// any file for defaults.
const bool registered = [] {
    CliCommands::add({
        QStringLiteral("decode"),
        QStringLiteral("Print a configuration file as JSON."),
        QStringLiteral("decode --model MODEL FILE.ncfg [-o OUT.json]"),
        QStringLiteral("Checks the file as the configurator does and prints every field and table row\n"
                       "as JSON (keys: docs/cli.md). A file that fails its checksum (damaged, or of\n"
                       "another model) is refused with exit status 1. FILE may be - for standard input."),
        {CliModels::option(), outputOption(QStringLiteral("Write the JSON to FILE instead of standard output."))},
        1, 1, decode});
    CliCommands::add({
        QStringLiteral("encode"),
        QStringLiteral("Build a configuration file from JSON."),
        QStringLiteral("encode --model MODEL IN.json -o OUT.ncfg"),
        QStringLiteral("Fields, rows and cells missing from the JSON take the form defaults. A value of\n"
                       "the wrong type or outside what the configurator accepts is reported with its key,\n"
                       "and nothing is written. The file is replaced atomically. IN may be - for\n"
                       "standard input."),
        {CliModels::option(), outputOption(QStringLiteral("The configuration file to write."))},
        1, 1, encode});
    CliCommands::add({
        QStringLiteral("defaults"),
        QStringLiteral("Write the configuration a new configurator window starts with."),
        QStringLiteral("defaults --model MODEL (-o OUT.ncfg | --json [-o OUT.json])"),
        QStringLiteral("Writes the form defaults of the model as a configuration file, or with --json\n"
                       "prints them as JSON (a starting point for 'encode')."),
        {CliModels::option(), outputOption(QStringLiteral("The file to write.")),
         QCommandLineOption(QStringLiteral("json"), QStringLiteral("Print the defaults as JSON."))},
        0, 0, defaults});
    return true;
}();

} // namespace

} // namespace aviary::cli
