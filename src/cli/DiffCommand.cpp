// diff: what differs between two configuration files of one model.
#include "CliCommand.h"
#include "CliFiles.h"
#include "CliModels.h"

namespace aviary::cli {

namespace {

const QString kJson = QStringLiteral("json");

int diff(const QCommandLineParser &parser, const QStringList &args)
{
    // CliModels::fromParser yields null when --model does not give a usable model, and diff then
    // stops with the usage status.
    const CliModel *model = CliModels::fromParser(parser, QStringLiteral("diff"));
    if (!model)
        return kUsage;
    // Standard input can be read only once, so giving - for both files is refused before either
    // one is read.
    if (args.at(0) == QLatin1String("-") && args.at(1) == QLatin1String("-"))
        return usageError(QStringLiteral("diff"), QStringLiteral("only one of the files may be standard input"));
    // 1 means "they differ"; a file that cannot be read is an error (2).
    QByteArray a;
    QByteArray b;
    // The || stops at the first file that cannot be read, so B is left unread when A fails.
    if (!readConfigFile(*model, args.at(0), &a) || !readConfigFile(*model, args.at(1), &b))
        return kUsage;
    const Layout &layout = model->layout();
    const QVector<ConfigDifference> differences = imageDifferences(layout, a, b);
    // A failed print counts as an error (status 2), never as a difference.
    if (!printDifferences(layout, differences, parser.isSet(kJson)))
        return kUsage;
    // No differences gives 0 and any difference gives 1.
    return differences.isEmpty() ? kSuccess : kFailure;
}

// The lambda runs at static initialization and adds diff to CliCommands. diff reads args.at(0) and
// args.at(1) directly, so it relies on the 2, 2 here to pass it exactly two files.
const bool registered = [] {
    CliCommands::add({
        QStringLiteral("diff"),
        QStringLiteral("List the fields that differ between two configuration files."),
        QStringLiteral("diff --model MODEL A.ncfg B.ncfg [--json]"),
        QStringLiteral("Reads both files as the configurator does and prints one line per field or\n"
                       "table cell whose value differs: where it is (its caption; a cell as \"TABLE row N:\n"
                       "Column\", rows from 1), the value in A and the value in B, separated by tabs.\n"
                       "With --json the same list as JSON (docs/cli.md). Either file may be - for\n"
                       "standard input."),
        {CliModels::option(), QCommandLineOption(kJson, QStringLiteral("Print the list as JSON."))},
        2, 2, diff,
        QStringLiteral("Exit status: 0 the same configuration, 1 they differ, 2 a file cannot be read or\n"
                       "is not a good configuration file of the model, or a usage error.\n")});
    return true;
}();

} // namespace

} // namespace aviary::cli
