#pragma once
// The device models the suite knows.
#include <QString>
#include <array>
#include <optional>

namespace aviary {

enum class Model { Lark, Finch, Finchv2, Puffin, Plover, Heron3, Osprey };

inline constexpr std::array<Model, 7> kAllModels = {Model::Lark,   Model::Finch,  Model::Finchv2, Model::Puffin,
                                                    Model::Plover, Model::Heron3, Model::Osprey};

// Lower-case identifier used on command lines and in file names ("lark").
QString modelId(Model model);
std::optional<Model> modelFromId(const QString &id);

} // namespace aviary
