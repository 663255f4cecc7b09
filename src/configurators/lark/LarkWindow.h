#pragma once
// The Lark configurator: an Ethernet communicator with four inputs, two
// outputs and three status events. Five pages under "Main window"; the
// controls carry the object names the layout and the language file use.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

namespace aviary {

class LarkWindow : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit LarkWindow(QWidget *parent = nullptr);

    // The data protocol choice: what it forces, enables and disables.
    void applyProtocolChoice();

protected:
    void afterShowValue() override { applyProtocolChoice(); }

private:
    void buildMainPage();
    void buildEthernetPage();
    void buildOutputsPage();
    void buildInputsPage();
    void buildEventsPage();

    FormControls controls_; // labels from Label2 on (Label1 is the firmware tab's)
    int nextGroup_ = 0;
};

// Adds Lark to the Devices menu (called at start-up).
void registerLark();

} // namespace aviary
