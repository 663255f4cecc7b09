// report: the configuration report of a Heron3 file, as the window's report
// button shows it, written as PDF (or ODF text / HTML by the suffix).
#include "CliCommand.h"
#include "CliFiles.h"
#include "CliModels.h"
#include "Heron3Report.h"

namespace aviary::cli {

namespace {

const QString kCommand = QStringLiteral("report");
const QString kOutput = QStringLiteral("output");

int report(const QCommandLineParser &parser, const QStringList &args)
{
    const CliModel *model = CliModels::fromParser(parser, kCommand);
    if (!model)
        return kUsage;
    // Every model except Heron3 is a usage error, and this is checked before any file is read.
    if (model->model != Model::Heron3)
        return usageError(kCommand, QStringLiteral("only heron3 has a configuration report"));
    // -o is checked before reading, so a usage error leaves standard input unread.
    if (!parser.isSet(kOutput))
        return usageError(kCommand, QStringLiteral("-o OUT.pdf is required"));
    QByteArray image;
    if (!readConfigFile(*model, args.at(0), &image))
        return kFailure;
    QString error;
    // The decoded image goes straight to Heron3Report. The help text says the format follows OUT's
    // suffix, and save() fills error when it fails.
    if (!Heron3Report(model->layout().decode(image)).save(parser.value(kOutput), &error)) {
        printError(error);
        return kFailure;
    }
    return kSuccess;
}

const bool registered = [] {
    // This lambda returns add()'s own result, unlike the other commands. main builds a
    // QGuiApplication with the offscreen platform only when the first argument is report.
    return CliCommands::add({
        kCommand,
        QStringLiteral("Write the configuration report of a file."),
        QStringLiteral("report --model heron3 FILE.ncfg -o OUT.pdf"),
        QStringLiteral("Writes the report the configurator's report button shows for the file: A4\n"
                       "landscape PDF, or ODF text (.odt) or HTML (.html) by the suffix of OUT. User\n"
                       "codes, the PIN and the SMS and data passwords are not part of it. Needs no\n"
                       "display (the offscreen platform is used unless QT_QPA_PLATFORM says otherwise)."),
        {CliModels::option(),
         QCommandLineOption({QStringLiteral("o"), kOutput}, QStringLiteral("The report file to write."),
                            QStringLiteral("FILE"))},
        1, 1, report});
}();

} // namespace

} // namespace aviary::cli
