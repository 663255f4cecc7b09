// The program against a simulated Finch on a pseudo-terminal: the main
// window with the Wren window, aviary-devsim on the other side. The write
// runs on the write thread while the window stays free.
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FinchLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "Settings.h"
#include "FinchWindow.h"
#include "TestPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Each test drives the main window with a FinchWindow for the Finch layout against an
// aviary-devsim process. The tests reach the window and the recorded messages through the members
// this fixture inherits (main, ui, files, openWindow, waitForMessage).
class FinchEndToEnd : public MainWindowTestFixture<FinchWindow>
{
protected:
    FinchEndToEnd() : MainWindowTestFixture(Model::Finch, finchLayout(), registerFinch) {}

    // Gives true only while all four transfer commands are enabled: the write, read and firmware
    // actions and the write button. Tests take false as "a transfer is under way" and the return
    // to true as "the transfer thread has ended".
    bool transferCommandsEnabled() const
    {
        return main->writeDeviceAction()->isEnabled() && main->readDeviceAction()->isEnabled() && main->updateFirmwareAction()->isEnabled()
               && main->writeDeviceButton()->isEnabled();
    }
};

TEST_F(FinchEndToEnd, ReadEditWriteAndTheDeviceHoldsTheEdits)
{
    // The device starts from a stored default configuration with three changes. One is a panel
    // code that no item of the panel list carries, so the test can check that it survives the
    // read, the edits and the write.
    ConfigValue onDevice = finchDefaultConfiguration();
    onDevice.setField("accountNumber", QStringLiteral("12EF"));
    onDevice.setField("panelType", 0x5A); // a panel this program does not know
    onDevice.setField("pulseTime", QStringLiteral("4"));
    const QString stored = storedFile(onDevice);
    const QString dump = files.filePath("device.ncfg");
    DevsimProcess device({"--model", "finch", "--config", stored, "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    FinchWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    // The read fills the window with exactly what the stored file decodes to, the unknown panel
    // code included.
    EXPECT_EQ(window->collectValue(), shownFor(readAll(stored)));
    EXPECT_EQ(window->findChild<QComboBox *>("ComboBox3")->currentText(), "Unknown panel (0x5A)");
    EXPECT_FALSE(window->isModified()) << "what was read is what the device holds";
    // The read gives up the port when it ends; the edits and the write start only after that.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);

    // Edit2 is checked below as accountNumber and Edit20 as pulseTime.
    window->findChild<QLineEdit *>("Edit2")->setText("ABCD");
    window->findChild<QLineEdit *>("Edit20")->setText("250");
    window->findChild<QLineEdit *>("Edit23")->setText("10");
    window->findChild<QCheckBox *>("CheckBox3")->setChecked(true);
    // Edit31 to Edit36 get "00" to "05"; for example, i = 5 puts "05" in Edit36, which the read
    // back checks as customMacByte6.
    for (int i = 0; i < 6; ++i)
        window->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(31 + i))->setText(QStringLiteral("0%1").arg(i));
    window->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(finch::kEbs);
    // A snapshot of every control's bytes before the write. The hex comparison after the read back
    // then covers all the edits, not only the fields checked by name.
    const std::optional<QByteArray> shown = window->imageFromControls();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(window->isModified());

    // Clearing the recorded calls leaves in ui.messages() only what the write produces.
    ui.calls.clear();
    main->writeDevice();
    // The window is free while the write waits for the device's answer.
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(transferCommandsEnabled());
    // The write may take up to 8 s; it must end with that single message and nothing else.
    ASSERT_TRUE(waitForMessage("Configuration was sent", 8000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    EXPECT_FALSE(window->isModified()) << "the device holds the edits";
    // The thread's end gives the commands back and closes the port.
    QTRY_VERIFY_WITH_TIMEOUT(transferCommandsEnabled(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 3000);
    EXPECT_EQ(main->statusText(2), "Disconnected");

    // Reading it back shows the edits.
    window->showValue(finchLayout().defaults());
    ui.calls.clear();
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(window->imageFromControls()->toHex(), shown->toHex());
    const ConfigValue back = window->collectValue();
    EXPECT_EQ(back.text("accountNumber"), "ABCD");
    EXPECT_EQ(back.text("pulseTime"), "250");
    EXPECT_EQ(back.text("customMacByte6"), "05");
    EXPECT_EQ(back.field("panelType"), std::optional<FieldValue>(0x5A));
    EXPECT_EQ(back.index("dataProtocol"), finch::kEbs);
}

TEST_F(FinchEndToEnd, SilentDeviceAfterAWrite)
{
    // A silent simulator never answers, so the write has to end by itself with "Device Not
    // Responding", within 10 s.
    DevsimProcess device({"--model", "finch", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    FinchWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit20")->setText("1");

    main->writeDevice();
    EXPECT_FALSE(transferCommandsEnabled());
    ASSERT_TRUE(waitForMessage("Device Not Responding", 10000)) << ui.messages().join('|').toStdString();
    // After the failed write the window still counts as modified.
    EXPECT_TRUE(window->isModified()) << "nothing was written";
    QTRY_VERIFY_WITH_TIMEOUT(transferCommandsEnabled(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 3000);
}

TEST_F(FinchEndToEnd, ReportedMacFromTheDevice)
{
    // The simulator reports this MAC. It reaches Edit19 possibly after the received message, so
    // the check polls for up to 3 s.
    DevsimProcess device({"--model", "finch", "--mac", "00:1B:2C:3D:4E:5F"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    FinchWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    QTRY_COMPARE_WITH_TIMEOUT(window->findChild<QLineEdit *>("Edit19")->text(), QStringLiteral("00:1B:2C:3D:4E:5F"),
                              3000);
}

TEST_F(FinchEndToEnd, ClosingTheWindowDuringAWriteEndsIt)
{
    DevsimProcess device({"--model", "finch", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    FinchWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit20")->setText("1");
    main->writeDevice();
    // The 200 ms wait lets the write reach the stage where it waits for the silent device before
    // the windows are closed.
    QTest::qWait(200);
    // Closing the configurators ends the pending write; the commands then come back without any
    // device error box.
    main->closeAllConfigurators();
    QTRY_VERIFY_WITH_TIMEOUT(transferCommandsEnabled(), 3000);
    // Only the question about the edits, which the device never took.
    EXPECT_EQ(ui.messages(), QStringList{"Save changes to untitled?"});
}

TEST_F(FinchEndToEnd, VerifyAfterTheWriteThreadNamesTheFieldStoredOtherwise)
{
    // With verify on, a read back follows the write and is compared with what was sent.
    WriteSetting(setting::VerifyAfterWriting, "1");
    const FieldDescriptor *account = finchLayout().field("accountNumber");
    ASSERT_NE(account, nullptr);
    // The simulator starts blank and alters the stored byte at the account number's offset. The
    // read back therefore differs in exactly that one field.
    DevsimProcess device({"--model", "finch", "--blank", "--alter-byte", QString::number(account->offset)});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    FinchWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit2")->setText("ABCD");
    const std::optional<QByteArray> sent = window->imageFromControls();
    ASSERT_TRUE(sent);

    main->writeDevice();
    // The read back waits for the write thread's end, which closes the port.
    QTRY_COMPARE_WITH_TIMEOUT(ui.differences.size(), 1, 10000);
    const auto &rows = ui.differences.first().rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].key, "accountNumber");
    EXPECT_EQ(rows[0].a, QJsonValue("ABCD"));
    // The expected device value comes from decoding the sent image with the same byte altered. The
    // row's a side is what was sent and its b side is what came back.
    EXPECT_EQ(rows[0].b, QJsonValue(shownWithByteAltered(*sent, account->offset).text("accountNumber")));
    // The list is the one answer: no "Configuration was sent" box before it.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    EXPECT_TRUE(ui.differences.first().summary.startsWith("Verify failed"));
    // Status panel 0 shows the verify result, while panel 2 shows the connection state.
    EXPECT_EQ(main->statusText(0), "Verify failed");
    QTRY_VERIFY_WITH_TIMEOUT(transferCommandsEnabled(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 3000);
}

} // namespace
