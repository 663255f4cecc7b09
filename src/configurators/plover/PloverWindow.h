#pragma once
// The Plover configurator: a GSM communicator with one input, two
// administrator numbers and 200 user numbers. Two pages, "Main window" and
// "Users"; the controls carry the object names the layout and the language
// file use.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

namespace aviary {

class PloverWindow : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit PloverWindow(QWidget *parent = nullptr);

private:
    void buildMainPage();
    void buildUsersPage();

    FormControls controls_;
};

// Adds Plover to the Devices menu (called at start-up).
void registerPlover();

} // namespace aviary
