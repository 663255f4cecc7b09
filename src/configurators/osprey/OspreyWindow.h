#pragma once
// The Osprey configurator: a panel with 32 zones bound to the inputs of its
// bus modules, partitions, users and GSM/GPRS reporting. Eleven pages under
// "Main window"; the controls carry the object names the layout and the
// language file use. Its write sends three acknowledged parts on the write
// thread.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;

namespace aviary {

class OspreyZoneDialog;

class OspreyWindow : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit OspreyWindow(QWidget *parent = nullptr);
    ~OspreyWindow() override;

    // The data protocol choice: what it forces, enables and disables.
    void applyProtocolChoice();
    // Opens the zone settings dialog on the zones grid's current row (a
    // click on a zone's "Zn" cell or a double click in the grid).
    void openZoneDialog();
    OspreyZoneDialog *zoneDialog() const;
    void languageChanged() override;

    // The set-text rules of the zones and bus-module tables.
    void setZoneDefinitionText(int row, const QString &text);
    void setZoneModuleText(int row, const QString &text);
    void moduleSerialSetText(int row, const QString &text);

protected:
    ConfigValue valueOfImage(const QByteArray &plainImage) override;
    void afterShowValue() override;
    void onClosing() override;
    std::optional<ThreadedWrite> threadedWrite(const QByteArray &plainImage) override;

private:
    // The pages, built once by the constructor (OspreyPages.cpp).
    void buildMainPage();
    void buildCommunicationsPage();
    void buildSystemOptionsPage();
    void buildGprsPage();
    void buildSmsToCmsPage();
    void buildCsdPage();
    void buildSmsToUserPage();
    void buildDialPage();
    void buildInputsPage();
    void buildEventsPage();
    void buildOutputsPage();
    void buildUsersPage();
    void buildModulesPage();

    // The module input list offered by the zones' Module column and the dialog.
    void refreshModuleList();
    // Keeps Edit31 over Entry..Bell and Edit30 over P1..P8 of the partitions grid.
    void placePartitionHeaders();

    FormControls controls_{48}; // Label34, Label39 and Label47 keep their form numbers
    QWidget *partitionHeaders_ = nullptr;
    QLineEdit *armingHeader_ = nullptr;
    QLineEdit *timersHeader_ = nullptr;
    QPointer<OspreyZoneDialog> zones_;
};

// Adds Osprey to the Devices menu (called at start-up).
void registerOsprey();

} // namespace aviary
