// The program against a simulated Osprey on a pseudo-terminal: the main
// window with the Osprey window, aviary-devsim on the other side.
#include "ConfigFile.h"
#include "ConfigGrid.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FixedTableModel.h"
#include "MainWindowTestFixture.h"
#include "OspreyLayout.h"
#include "PanelClockEndToEnd.h"
#include "OspreyWindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Opens the main window with the Osprey window registered for the Osprey model and layout; the
// base fixture supplies the window, the messages and the file helpers used below.
class OspreyEndToEnd : public MainWindowTestFixture<OspreyWindow>
{
protected:
    OspreyEndToEnd() : MainWindowTestFixture(Model::Osprey, ospreyLayout(), registerOsprey) {}

    // The plain image a configuration file holds.
    static QByteArray imageIn(const QString &path)
    {
        // Decodes without an explicit key; a failed check is recorded and the image is returned
        // anyway.
        const ConfigFile::Decoded decoded = ConfigFile::decode(Model::Osprey, readAll(path));
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return decoded.image;
    }
};

// The clock's reply timer runs for the first second after the window opens;
// a read started meanwhile keeps its line to the end.
TEST_F(OspreyEndToEnd, AReadStartedAsTheWindowOpensKeepsItsPort)
{
    // An account number that differs from the default marks the stored data, so Edit2 showing 0BAD
    // proves the window shows the device's configuration.
    ConfigValue start = ospreyLayout().defaults();
    start.setField("accountNumber", QStringLiteral("0BAD"));
    const QString stored = files.filePath("stored.ncfg");
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ConfigFile::encode(Model::Osprey, ospreyLayout().encode(start).image));
    }
    // Paced at 57600 baud, the 12 KiB answer takes over two seconds.
    DevsimProcess device({"--model", "osprey", "--config", stored, "--baud", "57600"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    OspreyWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    // Makes sure the read really starts while the clock's reply timer still runs.
    ASSERT_TRUE(window->panelClock()->timer()->isActive());
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 8000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    // Exactly one message: nothing else was reported during the read.
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was received"});
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit2")->text(), "0BAD");
}

TEST_F(OspreyEndToEnd, ReadEditWriteAndTheDeviceHoldsIt)
{
    // The device holds an 8-zone expansion as bus module 2, and zone 3 on its input 3.
    ConfigValue start = ospreyLayout().defaults();
    start.setField("accountNumber", QStringLiteral("12F0"));
    QByteArray image = ospreyLayout().encode(start).image;
    // The serial goes into the second 4-byte slot, bus-module row 1, which the zone bindings call
    // module 2.
    const QByteArray serial = QByteArray::fromHex("34001A2B");
    image.replace(osprey::kModuleSerialOffset + 4, serial.size(), serial);
    image[osprey::kZoneModuleOffset + 2] = char(2);
    image[osprey::kZoneInputOffset + 2] = char(3);
    const QString stored = files.filePath("stored.ncfg");
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ConfigFile::encode(Model::Osprey, image));
    }
    const QString dump = files.filePath("device.ncfg");
    DevsimProcess device({"--model", "osprey", "--config", stored, "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    OspreyWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->panelClock()->timer()->isActive(), 3000); // its first expiry is over
    // The read starts only once the clock's exchange is done, so the two do not share the port.
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 8000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit2")->text(), "12F0");
    // The port closes once the read is done; the edits below happen with it closed.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);

    // Zone 1 moves to the expansion's input 5; partition 3 gets a name and an entry time.
    FixedTableModel *zones = window->findChild<ConfigGrid *>("DBGrid1")->tableModel();
    const QStringList inputs = zones->column(zones->columnOf("Zn_Module")).items;
    const QString zone3 = zones->value(2, "Zn_Module").toString();
    // Zone 3's text must be in the column's pick list, or the offset below would index the wrong
    // entry.
    ASSERT_TRUE(inputs.contains(zone3)) << zone3.toStdString();
    // The expansion's inputs follow the panel's in the list; its input 5 is two after input 3.
    const QString expansion5 = inputs.at(inputs.indexOf(zone3) + 2);
    // Sets the cell through the model as an edit in the grid would, then checks that the cell took
    // the value.
    ASSERT_TRUE(zones->setData(zones->index(0, zones->columnOf("Zn_Module")), expansion5));
    ASSERT_EQ(zones->value(0, "Zn_Module").toString(), expansion5);
    FixedTableModel *partitions = window->findChild<ConfigGrid *>("DBGrid6")->tableModel();
    partitions->setValue(2, "P_Name", "Garage");
    partitions->setValue(2, "P_tEntry", 42);
    // The image the controls give now is kept to compare with what the device stores.
    const std::optional<QByteArray> shown = window->imageFromControls();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(window->isModified());
    // Removed so the wait below passes only on the dump this write produces.
    QFile::remove(dump);

    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 10000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 3000);
    EXPECT_TRUE(main->writeDeviceAction()->isEnabled()) << "the thread's end gives the commands back";
    EXPECT_FALSE(window->isModified()) << "the device holds the edits";

    const QByteArray held = imageIn(dump);
    // Zone 1 is now on module 2, input 5, and zone 3 is still on module 2, input 3.
    EXPECT_EQ(uint8_t(held[osprey::kZoneModuleOffset + 0]), 2);
    EXPECT_EQ(uint8_t(held[osprey::kZoneInputOffset + 0]), 5);
    EXPECT_EQ(uint8_t(held[osprey::kZoneModuleOffset + 2]), 2);
    EXPECT_EQ(uint8_t(held[osprey::kZoneInputOffset + 2]), 3);
    // Decoded as the window would show it, with the window's current value and status text 3, so
    // the partition name can be checked by cell.
    const ConfigValue heldValue = ospreyImageToValue(held, window->collectValue(), main->statusText(3));
    EXPECT_EQ(heldValue.cell("partitions", 2, "name"), std::optional<FieldValue>(QStringLiteral("Garage")));
    EXPECT_EQ(held, *shown) << "the device holds what the window showed";
}

TEST_F(OspreyEndToEnd, ClockSetThenRead)
{
    DevsimProcess device({"--model", "osprey"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    OspreyWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    // Setting the panel clock and reading it back, checked by a shared helper against Label34.
    aviary::test::expectClockSetThenRead(*main, *window, "Label34", ui);
}

} // namespace
