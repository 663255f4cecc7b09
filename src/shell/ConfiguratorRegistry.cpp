/*
 * Keeps a process-wide map from each model to the entry that creates its configurator window,
 * alongside a fixed table of Devices menu facts in menu order. Entries are added, replaced or
 * removed by model. find returns a copy, so a caller never holds a reference into the map.
 */
#include "ConfiguratorRegistry.h"

#include <map>

namespace aviary {

namespace {

std::map<Model, ConfiguratorEntry> &entries()
{
    // A function-local static is built on first use, so registration from any start-up code finds
    // the map already constructed.
    static std::map<Model, ConfiguratorEntry> map;
    return map;
}

const DeviceMenuItem kItems[] = {
    {Model::Lark, "Lark", "Lark1", "TLark_cfg", "Lark.lng", false},
    {Model::Finch, "Wren", "Wren1", "TFinch_cfg", "Wren.lng", false},
    {Model::Finchv2, "Finchv2", "Finchv21", "TFinchv2_cfg", "Finchv2.lng", false}, // shown: installers update its firmware
    {Model::Heron3, "Stork", "Stork1", "THeron3_cfg", "Stork.lng", false},
    {Model::Osprey, "Osprey", "Osprey1", "TOsprey_cfg", "Osprey.lng", false},
    {Model::Plover, "Plover", "Plover1", "TPlover_cfg", "Plover.lng", false},
    {Model::Puffin, "Puffin", "Puffin1", "TPuffin_cfg", "Puffin.lng", false},
};

} // namespace

void ConfiguratorRegistry::add(ConfiguratorEntry entry)
{
    // A second add for the same model overwrites the first.
    entries()[entry.model] = std::move(entry);
}

void ConfiguratorRegistry::remove(Model model)
{
    entries().erase(model);
}

std::optional<ConfiguratorEntry> ConfiguratorRegistry::find(Model model)
{
    const auto it = entries().find(model);
    if (it == entries().end())
        return std::nullopt;
    return it->second;
}

const DeviceMenuItem *deviceMenuItems(int *count)
{
    *count = int(std::size(kItems));
    return kItems;
}

const DeviceMenuItem &deviceMenuItem(Model model)
{
    for (const auto &item : kItems)
        if (item.model == model)
            return item;
    // A model missing from the table falls back to the first item.
    return kItems[0];
}

} // namespace aviary
