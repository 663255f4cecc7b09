// The program against a simulated Heron3 on a pseudo-terminal: the main
// window with the Stork window, aviary-devsim on the other side.
#include "ConfigFile.h"
#include "ConfigGrid.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FixedTableModel.h"
#include "Heron3Layout.h"
#include "ImageKeys.h"
#include "LanguageFile.h"
#include "MainWindowTestFixture.h"
#include "PanelClockEndToEnd.h"
#include "Heron3ReportPreview.h"
#include "LarkWindow.h"
#include "Heron3Window.h"
#include "TestPrinters.h"
#include "WindowTranslation.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Fixes the main-window fixture to the Heron3 model, its layout and its registration. The tests
// use the base's openWindow, main, ui, files, storedFile and shownFor.
class Heron3EndToEnd : public MainWindowTestFixture<Heron3Window>
{
protected:
    Heron3EndToEnd() : MainWindowTestFixture(Model::Heron3, heron3Layout(), registerHeron3) {}
};

// Opening the Stork window: the window is translated before the default
// configuration fills it, so the translator files hold its own texts and
// never a configuration's values; no password box is in them at all. They
// go to the user's data folder, not beside the language files.
TEST_F(Heron3EndToEnd, TranslatorFilesHoldNoValueOfTheDefaultConfiguration)
{
    ASSERT_FALSE(ImageKeys::installed().keyFor(Model::Heron3).isEmpty()); // read before the data folder moves
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("DefaultConfig"));
    QDir(data.path()).mkpath(QStringLiteral("Language"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(AVIARY_BIN_DIR "/Language/Stork.lng"), data.filePath("Language/Stork.lng")));
    // One distinctive value per field, written into a default file in a temporary data folder.
    // None of them may reach the translator files.
    const std::pair<const char *, const char *> secrets[] = {
        {"pinCode", "4711"},          {"gprsLogin", "login-7f3a"},        {"gprsPassword", "pw-9c1e2"},
        {"dataPassword", "D4t4pw"},   {"cmsSmsPassword", "Sms7x9"},       {"remoteControlPassword", "R3m0t3"},
        {"apn", "secret.apn.example"}, {"accountNumber", "7E57"},         {"smsCmsTel1", "37069990001"},
    };
    ConfigValue value = heron3Layout().defaults();
    for (const auto &[key, text] : secrets)
        value.setField(QString::fromLatin1(key), QString::fromLatin1(text));
    QFile defaults(data.filePath("DefaultConfig/Heronv3_Default.ncfg"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write(ConfigFile::encode(Model::Heron3, heron3Layout().encode(value).image));
    defaults.close();

    // The data folder points at the temporary one only while the window opens. It is put back to
    // the build folder straight away so later tests find the real files.
    qputenv("AVIARY_DATA_DIR", data.path().toLocal8Bit());
    Heron3Window *window = openWindow();
    qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
    ASSERT_NE(window, nullptr);
    // Edit8 showing the GPRS password proves the default file was loaded before translation, so
    // the absence checks below mean something.
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit8")->text(), "pw-9c1e2") << "the default configuration was loaded";

    const QDir translator(TranslationSetup::defaultTranslatorDir());
    for (const char *name : {"Stork_Default.lng", "Stork_Checked.lng"}) {
        SCOPED_TRACE(name);
        // The raw bytes are searched for each value first. The parsed table is then checked for
        // keys of the password boxes, Edit8 among them.
        const QByteArray bytes = readAll(translator.filePath(QLatin1String(name)));
        ASSERT_FALSE(bytes.isEmpty());
        for (const auto &[key, text] : secrets)
            EXPECT_FALSE(bytes.contains(text)) << key;
        LanguageTable table;
        QString error;
        ASSERT_TRUE(LanguageFile::read(translator.filePath(QLatin1String(name)), &table, &error)) << error.toStdString();
        for (const LanguageEntry &entry : table.entries)
            for (int box : {12, 8, 27, 17, 10})
                EXPECT_NE(entry.key, QStringLiteral("TEdit(Edit%1.Text)").arg(box));
    }
    // The Language folder still holds only the copied Stork.lng, so the translator files were
    // written elsewhere.
    EXPECT_EQ(QDir(data.filePath("Language")).entryList(QDir::Files | QDir::Hidden), QStringList{"Stork.lng"});
}

TEST_F(Heron3EndToEnd, ReadEditWriteAndTheDeviceHoldsIt)
{
    // The device starts from a configuration with non-default fields, table cells and the AKC
    // protocol, so the read shows it did not merely restore defaults.
    ConfigValue onDevice = heron3Layout().defaults();
    onDevice.setField("accountNumber", QStringLiteral("12AB"));
    onDevice.setField("apn", QStringLiteral("gprs.example"));
    onDevice.setField("dataProtocol", heron3::kAkc);
    onDevice.setField("toNext", true);
    onDevice.setCell("zones", 2, "code", QStringLiteral("1F0"));
    onDevice.setCell("users", 9, "tel", QStringLiteral("37061111111"));
    onDevice.setCell("users", 9, "code", QStringLiteral("1234"));
    const QString stored = storedFile(onDevice);
    const QString dump = files.filePath("device.ncfg");
    DevsimProcess device({"--model", "heron3", "--config", stored, "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->panelClock()->timer()->isActive(), 3000); // its first expiry is over
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    // The window must show exactly what the device held, and ComboBox9 names the AKC protocol as
    // text.
    EXPECT_EQ(window->collectValue(), shownFor(readAll(stored)));
    EXPECT_EQ(window->findChild<QComboBox *>("ComboBox9")->currentText(), "AKC");
    // The port closes after the read finishes; the write below opens it again.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);

    // The installer changes the account, a zone definition and a user code.
    window->findChild<QLineEdit *>("Edit2")->setText("BEEF");
    FixedTableModel *zones = window->findChild<ConfigGrid *>("DBGrid1")->tableModel();
    // setData returns true only for an accepted edit. Row 0 and row 39 put edits at both ends of
    // their tables.
    ASSERT_TRUE(zones->setData(zones->index(0, zones->columnOf("Zn_Def")), QStringLiteral("instant STAY")));
    FixedTableModel *users = window->findChild<ConfigGrid *>("DBGrid4")->tableModel();
    ASSERT_TRUE(users->setData(users->index(39, users->columnOf("User_Code")), QStringLiteral("8642")));
    // With the old dump removed, the wait below can pass only when the device writes it again for
    // this write.
    QFile::remove(dump);

    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 2000);
    const ConfigValue held = shownFor(readAll(dump));
    EXPECT_EQ(held.text("accountNumber"), "BEEF");
    EXPECT_EQ(held.cell("zones", 0, "definition"), std::optional<FieldValue>(QStringLiteral("instant STAY")));
    EXPECT_EQ(held.cell("users", 39, "code"), std::optional<FieldValue>(QStringLiteral("8642")));
    // User 9's code was never edited, so it must survive the write unchanged, and the device must
    // then hold exactly the window's value.
    EXPECT_EQ(held.cell("users", 9, "code"), std::optional<FieldValue>(QStringLiteral("1234")));
    EXPECT_EQ(held, window->collectValue());
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
}

// The clock's reply timer runs for the first second after the window opens;
// a write started meanwhile keeps its line to the end.
TEST_F(Heron3EndToEnd, AWriteStartedAsTheWindowOpensKeepsItsPort)
{
    const QString dump = files.filePath("device.ncfg");
    DevsimProcess device({"--model", "heron3", "--blank", "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    // The reply timer is still running when the write starts half a second in. Only one message,
    // "Configuration was sent", shows the clock never took the line or reported an error.
    ASSERT_TRUE(window->panelClock()->timer()->isActive());
    QTest::qWait(500);
    window->findChild<QLineEdit *>("Edit2")->setText("C0DE");
    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 2000);
    EXPECT_EQ(shownFor(readAll(dump)).text("accountNumber"), "C0DE");
}

TEST_F(Heron3EndToEnd, ClockSetThenRead)
{
    DevsimProcess device({"--model", "heron3"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    // The shared clock check takes the Label51 label on this window.
    aviary::test::expectClockSetThenRead(*main, *window, "Label51", ui);
}

// The report button answers only while the Stork window is the active one.
TEST_F(Heron3EndToEnd, ReportButtonOpensThePreviewOnlyForStork)
{
    int opened = 0;
    // The preview opener is replaced by a counter, so each call that would open a preview is
    // counted with no window shown.
    Heron3ReportPreview::setOpener([&](QWidget *, const Heron3Report &) { ++opened; });
    registerLark();
    main->printReport();
    EXPECT_EQ(opened, 0) << "no configurator";
    ASSERT_NE(dynamic_cast<LarkWindow *>(main->openConfigurator(Model::Lark)), nullptr);
    main->printReport();
    EXPECT_EQ(opened, 0) << "Lark";

    Heron3Window *window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Stork configuration");
    main->printReport();
    EXPECT_EQ(opened, 1);
    // The real opener is restored and Lark unregistered so the tests that follow start as before.
    Heron3ReportPreview::setOpener({});
    ConfiguratorRegistry::remove(Model::Lark);
}

} // namespace
