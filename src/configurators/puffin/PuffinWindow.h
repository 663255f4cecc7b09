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

class PuffinWindow : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit PuffinWindow(QWidget *parent = nullptr);

    // As every configurator's, and then the reset reminder is shown.
    void updateFirmware() override;
    // As every configurator's, and the reminder goes with the update.
    void firmwareEnded(FirmwareEnd reason) override;

private:
    QFrame *resetReminder_ = nullptr;
    QLabel *resetReminderText_ = nullptr;
};

// Adds Puffin to the Devices menu (called at start-up).
void registerPuffin();

} // namespace aviary
