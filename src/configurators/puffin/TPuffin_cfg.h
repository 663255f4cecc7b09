#pragma once
// The Puffin window: the device's configuration is not handled here; the
// window exists to update its firmware through the bootloader. It has the
// firmware tab only, with a panel that reminds the installer to reset the
// device, and answers the byte handler, Update and the firmware steps; Write
// Device and the file commands do nothing for it.
#include "ConfiguratorWindow.h"

class QFrame;
class QLabel;

namespace aviary {

class TPuffin_cfg : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit TPuffin_cfg(QWidget *parent = nullptr);

    // As every configurator's, and then the reset reminder is shown.
    void UpdateFirmware() override;
    // As every configurator's, and the reminder goes with the update.
    void firmwareEnded(FirmwareEnd reason) override;

private:
    QFrame *Panel1 = nullptr;
    QLabel *Label47 = nullptr;
};

// Adds Puffin to the Devices menu (called at start-up).
void registerPuffin();

} // namespace aviary
