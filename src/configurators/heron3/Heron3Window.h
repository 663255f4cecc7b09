#pragma once
// The Heron3 configurator, shown as Stork: a GSM alarm panel with eight
// zones, six outputs, twelve status events and forty users, reporting by SMS
// and GPRS. Ten pages under "Main window"; the controls carry the object
// names the layout and the language file use.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

class QGridLayout;
class QLineEdit;

namespace aviary {

class Heron3Window : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit Heron3Window(QWidget *parent = nullptr);

    // The data protocol choice (ComboBox9): what it forces, enables and disables.
    void applyProtocolChoice();

    // The configuration report of what the window shows, in a print preview.
    bool offers(Operation op) const override;
    void printReport() override;

    // The setting that holds the access point name a new configuration
    // starts with (its default configuration file's APN gives way to it).
    static const QString kApnSetting;

protected:
    void newConfigurationShown() override;
    // A decoded image: the protocol rule runs, then "GPRS IP to next" keeps
    // what the image says.
    void afterShowValue() override;

private:
    // The pages and their rows, built once by the constructor (Heron3Pages.cpp).
    void buildMainPage();
    void buildCommunicationsPage();
    void buildGprsPage();
    void buildSmsToCmsPage();
    void buildSmsToUserPage();
    void buildDialToUserPage();
    void buildSystemOptionsPage();
    void buildInputsPage();
    void buildOutputsPage();
    void buildUsersPage();
    void buildEventsPage();
    void addFirmwareNotice();

    // caption, box and unit (may be empty) as one row of grid.
    QLineEdit *addEditRow(QGridLayout *grid, int row, const QString &caption, int edit, const QString &unit,
                          QWidget *parent);
    // Tel.N + box + "enable" check box.
    void addPhoneRow(QGridLayout *grid, int row, const QString &caption, int edit, int enable, QWidget *parent);
    // Four octet boxes with their caption and enable box.
    void addAddressRow(QGridLayout *grid, int row, const QString &caption, int firstEdit, int enable,
                       QWidget *parent);

    FormControls controls_; // labels from Label2 on (Label1 is the firmware tab's)
};

// Adds Stork to the Devices menu (called at start-up).
void registerHeron3();

} // namespace aviary
