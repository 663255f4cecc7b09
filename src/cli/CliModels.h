#pragma once
// The models aviary-cli knows. A model joins by adding its row to the table
// in CliModels.cpp and linking its layout library.
#include "Layout.h"
#include "Model.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace aviary::cli {

struct CliModel {
    Model model;
    const Layout &(*layout)();
    QString defaultFileName; // in DefaultConfig beside the program
    // What the default file holds, where it is not the form defaults.
    ConfigValue (*defaultConfiguration)() = nullptr;
    // Lines worth telling about an image that decodes (bindings it cannot show); may be null.
    QStringList (*imageNotes)(const QByteArray &plainImage) = nullptr;

    // The configuration a new window starts with, as its default file gives
    // it back: the model's rules applied, and every field and cell as the
    // image stores it. `defaults --json` prints this, `defaults -o` writes
    // it, and `encode` takes from it what its JSON leaves out.
    ConfigValue startingValue() const;
};

class CliModels
{
public:
    static const QList<CliModel> &all();
    static const CliModel *find(const QString &id);
    static QStringList ids();
    // "heron3, osprey": the ids of models, for messages and help.
    static QString idList(const QList<Model> &models);

    // The --model option every model-bound command takes.
    static QCommandLineOption option();
    // The model the parser names; on a usage error prints it and returns nullptr.
    static const CliModel *fromParser(const QCommandLineParser &parser, const QString &command);
};

} // namespace aviary::cli
