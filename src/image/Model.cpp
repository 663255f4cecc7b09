/*
 * Maps each Model to its lower-case identifier and back. modelFromId lower-cases the given id
 * before comparing it with each identifier, so "Lark" and "LARK" both give Model::Lark, and an
 * unknown id gives nullopt.
 */
#include "Model.h"

namespace aviary {

QString modelId(Model model)
{
    switch (model) {
    case Model::Lark: return QStringLiteral("lark");
    case Model::Finch: return QStringLiteral("finch");
    case Model::Finchv2: return QStringLiteral("finchv2");
    case Model::Puffin: return QStringLiteral("puffin");
    case Model::Plover: return QStringLiteral("plover");
    case Model::Heron3: return QStringLiteral("heron3");
    case Model::Osprey: return QStringLiteral("osprey");
    }
    // Reached only for a value that is none of the enumerators; gives an empty string.
    return {};
}

std::optional<Model> modelFromId(const QString &id)
{
    for (Model m : kAllModels)
        if (modelId(m) == id.toLower())
            return m;
    return std::nullopt;
}

} // namespace aviary
