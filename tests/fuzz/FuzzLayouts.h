#pragma once
// The models with a layout and a file form, picked by an input's first byte.
#include "FinchLayout.h"
#include "FuzzSupport.h"
#include "Heron3Layout.h"
#include "LarkLayout.h"
#include "OspreyLayout.h"
#include "PloverLayout.h"

namespace aviary::fuzz {

struct LayoutModel {
    Model model;
    const Layout &(*layout)();
};

// Every model with a file form, in the order the selector byte counts them.
inline constexpr std::array<LayoutModel, 6> kLayoutModels = {{
    {Model::Lark, &larkLayout},
    {Model::Finch, &finchLayout},
    {Model::Finchv2, &finchv2Layout},
    {Model::Plover, &ploverLayout},
    {Model::Heron3, &heron3Layout},
    {Model::Osprey, &ospreyLayout},
}};

inline const LayoutModel &layoutModel(uint8_t selector) { return kLayoutModels[(selector & 0x7F) % kLayoutModels.size()]; }
} // namespace aviary::fuzz
