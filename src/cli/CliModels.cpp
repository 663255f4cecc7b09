/*
 * Holds the single table of models the command line knows, with the lookups built on it. find maps
 * an id through modelFromId to its table row, ids and idList give id strings for help and
 * messages, and option and fromParser tie these to --model. Each row carries its layout function
 * and default file name, and optionally a default-configuration function and an image-notes
 * function. startingValue passes a model's start configuration through its layout, so callers see
 * it as the stored image gives it back.
 */
#include "CliModels.h"

#include "CliCommand.h"
#include "FinchLayout.h"
#include "Heron3Layout.h"
#include "LarkLayout.h"
#include "OspreyLayout.h"
#include "OspreyModules.h"
#include "PloverLayout.h"

namespace aviary::cli {

const QList<CliModel> &CliModels::all()
{
    // The table is built once, on first use, as a function-local static. Rows that omit the last
    // members leave them null, and ids lists models in row order.
    static const QList<CliModel> models = {
        {Model::Lark, &larkLayout, QStringLiteral("Lark_Default.ncfg")},
        {Model::Finch, &finchLayout, QStringLiteral("Finch_Default.ncfg"), &finchDefaultConfiguration},
        {Model::Plover, &ploverLayout, QStringLiteral("Plover_Default.ncfg")},
        {Model::Heron3, &heron3Layout, QStringLiteral("Heronv3_Default.ncfg")},
        {Model::Osprey, &ospreyLayout, QStringLiteral("Osprey_Default.ncfg"), nullptr, &osprey::unknownModuleNotes},
    };
    return models;
}

ConfigValue CliModel::startingValue() const
{
    // The model's own default configuration is used where the row gives one; otherwise the
    // layout's form defaults.
    const ConfigValue start = defaultConfiguration ? defaultConfiguration() : layout().defaults();
    const Layout::Encoded stored = layout().encode(start);
    // Encoding then decoding applies the layout's rules and each field's stored form. If encoding
    // reports errors, the unencoded start is returned instead.
    return stored.ok() ? layout().decode(stored.image) : start;
}

const CliModel *CliModels::find(const QString &id)
{
    const auto model = modelFromId(id);
    // An unknown id gives no model, so nothing matches and nullptr comes back. A match points into
    // the static table and stays valid.
    for (const CliModel &m : all())
        if (model && m.model == *model)
            return &m;
    return nullptr;
}

QStringList CliModels::ids()
{
    QStringList list;
    for (const CliModel &m : all())
        list << modelId(m.model);
    return list;
}

QString CliModels::idList(const QList<Model> &models)
{
    QStringList list;
    for (Model m : models)
        list << modelId(m);
    return list.join(QStringLiteral(", "));
}

QCommandLineOption CliModels::option()
{
    return QCommandLineOption(QStringLiteral("model"),
                              QStringLiteral("Device model: %1.").arg(ids().join(QStringLiteral(", "))),
                              QStringLiteral("MODEL"));
}

const CliModel *CliModels::fromParser(const QCommandLineParser &parser, const QString &command)
{
    if (!parser.isSet(QStringLiteral("model"))) {
        // A missing or unknown model prints a usage error listing the known ids.
        usageError(command, QStringLiteral("--model is required (%1)").arg(ids().join(QStringLiteral(", "))));
        return nullptr;
    }
    const QString id = parser.value(QStringLiteral("model"));
    const CliModel *m = find(id);
    if (!m)
        usageError(command, QStringLiteral("unknown model '%1' (known: %2)").arg(id, ids().join(QStringLiteral(", "))));
    return m;
}

} // namespace aviary::cli
