#pragma once
// The models the Devices menu can open. Each model library registers one
// entry (its register function is called at start-up, see
// aviary_register_configurator in this folder's CMakeLists.txt); a menu item
// whose model has no entry is disabled.
#include "Model.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace aviary {

struct ConfiguratorEntry
{
    Model model = Model::Lark;
    // Creates the window (a QWidget, or a QMdiSubWindow, that also implements
    // ConfiguratorInterface); the main window puts it into the MDI area.
    std::function<QWidget *()> create;
    // Run after translation with the model's language file (see
    // DeviceMenuItem); empty when the model has no start-up routine.
    std::function<void(QWidget *)> startUp;
};

class ConfiguratorRegistry
{
public:
    static void add(ConfiguratorEntry entry); // replaces an earlier entry of the model
    static void remove(Model model);
    static std::optional<ConfiguratorEntry> find(Model model);
};

// Fixed facts of the Devices menu, one per model in menu order.
struct DeviceMenuItem
{
    Model model;
    const char *caption;    // "Lark", "Wren", ...
    const char *objectName; // "Lark1", ...
    const char *className;
    const char *languageFile; // "" when none
    bool hidden;
};

const DeviceMenuItem *deviceMenuItems(int *count);
const DeviceMenuItem &deviceMenuItem(Model model);

} // namespace aviary
