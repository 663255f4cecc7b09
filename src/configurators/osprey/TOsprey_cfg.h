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

class TOsprey_Zones;

class TOsprey_cfg : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit TOsprey_cfg(QWidget *parent = nullptr);
    ~TOsprey_cfg() override;

    // The data protocol choice: what it forces, enables and disables.
    void ComboBox9Click();
    // Opens the zone settings dialog on the zones grid's current row (a
    // click on a zone's "Zn" cell or a double click in the grid).
    void openZoneDialog();
    TOsprey_Zones *zoneDialog() const;
    void languageChanged() override;

    // The set-text rules of the zones and bus-module tables.
    void ClientDataSet1Zn_DefSetText(int row, const QString &text);
    void ClientDataSet1Zn_ModuleSetText(int row, const QString &text);
    void moduleSerialSetText(int row, const QString &text);

protected:
    ConfigValue valueOfImage(const QByteArray &plainImage) override;
    void afterShowValue() override;
    void FormClose() override;
    std::optional<ThreadedWrite> threadedWrite(const QByteArray &plainImage) override;

private:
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
    QLineEdit *edit30_ = nullptr;
    QLineEdit *edit31_ = nullptr;
    QPointer<TOsprey_Zones> zones_;
};

// Adds Osprey to the Devices menu (called at start-up).
void registerOsprey();

} // namespace aviary
