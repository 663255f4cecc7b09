// The Osprey window inside the real main window: the Devices menu, the file
// commands, Read Device, and closing the window during a write.
#include "CfgThread.h"
#include "DevicePort.h"
#include "OspreyLayout.h"
#include "OspreyWindow.h"
#include "MainWindowTestFixture.h"
#include "PtyPair.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "ExchangeProfile.h"
#include "OspreyModules.h"
#include "PanelClock.h"
#include "TestPrinters.h"
#include "ProgressWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

class OspreyMainWindowTest : public MainWindowTestFixture<OspreyWindow>
{
protected:
    OspreyMainWindowTest() : MainWindowTestFixture(Model::Osprey, ospreyLayout(), registerOsprey) {}
    static QLineEdit *edit(QWidget *w, int n) { return w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n)); }
    // The device's side reads count bytes while this thread keeps the window running.
    static QByteArray hear(const aviary::test::PtyPair &line, int count)
    {
        QByteArray heard;
        QElapsedTimer clock;
        clock.start();
        while (heard.size() < count && clock.elapsed() < 10000) {
            heard += line.read(count - int(heard.size()), 20);
            QCoreApplication::processEvents();
        }
        return heard;
    }
};

TEST_F(OspreyMainWindowTest, DevicesMenuOpensTheWindow)
{
    QAction *osprey = main->deviceAction(Model::Osprey);
    ASSERT_NE(osprey, nullptr);
    OspreyWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(osprey->isChecked());
    EXPECT_FALSE(osprey->isEnabled());
    EXPECT_EQ(main->currentFileName(), "1");

    // The default configuration built beside the program, not the form's own values.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    const ConfigValue shipped = shownFor(readAll(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Osprey_Default.ncfg")));
    const ConfigValue shown = window->collectValue();
    EXPECT_EQ(shown.rows("zones"), shipped.rows("zones"));
    EXPECT_EQ(shown.rows("partitions"), shipped.rows("partitions"));
    EXPECT_EQ(shown.field("accountNumber"), shipped.field("accountNumber"));
    EXPECT_NE(shown.rows("zones")[0].value("module"), FieldValue(QStringLiteral("Panel Zn-1")));
}

TEST_F(OspreyMainWindowTest, SaveAndOpenThroughTheFileCommands)
{
    OspreyWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    edit(window, 2)->setText("00AB");
    edit(window, 6)->setText("internet.example");
    window->findChild<QComboBox *>("ComboBox9")->setCurrentIndex(osprey::kAkc);
    auto *partitions = window->findChild<ConfigGrid *>("DBGrid6")->tableModel();
    partitions->setValue(2, "P_Name", "Garage");
    partitions->setValue(2, "P_tEntry", 42);
    // What the window shows once the saved bytes come back: zones on a
    // placeholder module text comes back as "N/A", partition "0" as "0".
    const ConfigValue saved = ospreyImageToValue(ospreyLayout().encode(window->collectValue()).image,
                                                 window->collectValue(), main->statusText(3));
    EXPECT_EQ(saved.rows("zones")[0].value("module"), FieldValue(QStringLiteral("N/A")));

    const QString path = files.filePath("osprey.ncfg");
    ui.fileAnswers << path;
    main->saveFileAs();
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.size(), 12292);
    EXPECT_EQ(main->currentFileName(), path);

    window->showValue(ospreyLayout().defaults());
    ASSERT_NE(window->collectValue(), saved);
    ui.fileAnswers << path;
    main->openFile();
    EXPECT_EQ(window->collectValue(), saved);
    EXPECT_EQ(partitions->value(2, "P_Name").toString(), "Garage");
    EXPECT_EQ(edit(window, 2)->text(), "00AB");
}

TEST_F(OspreyMainWindowTest, ClosingTheWindowDuringAWriteEndsIt)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    OspreyWindow *window = openWindow(line.slavePath());
    ASSERT_NE(window, nullptr);
    main->writeDevice();
    EXPECT_FALSE(main->writeDeviceAction()->isEnabled());

    // Part 1 goes out while this thread keeps the window running; the device stays silent.
    constexpr int kPartOne = 8 + 10 + 4098;
    const QByteArray sent = hear(line, kPartOne);
    ASSERT_EQ(sent.size(), kPartOne);
    EXPECT_EQ(sent.left(8), QByteArray("\n\rexit\n\r"));

    main->mdiArea()->activeSubWindow()->close();
    QTRY_VERIFY_WITH_TIMEOUT(main->writeDeviceAction()->isEnabled(), 3000);
    EXPECT_TRUE(!main->cfgThread() || !main->cfgThread()->isRunning());
    EXPECT_FALSE(main->devicePort().isOpen());
    // Past the 2000 ms a part may wait: nothing more is sent, nothing is reported.
    EXPECT_TRUE(line.read(1, 2500).isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
}

TEST_F(OspreyMainWindowTest, TheProgressBarCountsEveryByteSentOnce)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    OspreyWindow *window = openWindow(line.slavePath());
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->panelClock()->timer()->isActive(), 3000); // its first expiry is over
    main->writeDevice();
    QProgressBar *bar = main->progressWindow()->bar();
    EXPECT_EQ(bar->maximum(), 12336);

    // The device takes each part whole, then answers once the line could have brought it.
    constexpr int kPartOnLine = 10 + 4098;
    int expected = 8;
    for (int part = 1; part <= 3; ++part) {
        expected += kPartOnLine;
        const int wanted = part == 1 ? 8 + kPartOnLine : kPartOnLine;
        ASSERT_EQ(hear(line, wanted).size(), wanted) << "part " << part;
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= expected; }, 2000)) << "part " << part;
        QTest::qWait(400);
        EXPECT_EQ(bar->value(), expected) << "after part " << part;
        ASSERT_TRUE(line.write("\r\nCfgOK\r\n"));
    }
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
}

TEST_F(OspreyMainWindowTest, ReadDeviceFillsTheWindowAndPanelThree)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    OspreyWindow *window = openWindow(line.slavePath());
    ASSERT_NE(window, nullptr);
    main->readDevice();
    EXPECT_EQ(line.read(14), QByteArrayLiteral("\n\rReadDevice\n\r"));

    ConfigValue value = ospreyLayout().defaults();
    value.setField("accountNumber", QStringLiteral("12F0"));
    QByteArray image = ospreyLayout().encode(value).image;
    const QByteArray serial = QByteArray::fromHex("34001A2B");
    image.replace(osprey::kModuleSerialOffset + 4, serial.size(), serial);
    const QByteArray key = ImageKeys::installed().keyFor(Model::Osprey);
    const QByteArray reply =
        "\rVerID:1.05\rCFGDATASEND" + ImageFrame::pack(ExchangeProfile::forModel(Model::Osprey).frame, key, image);
    // In pieces, letting the program read between them: a whole frame at
    // once could fill the line's buffer while nobody reads it.
    for (qsizetype at = 0; at < reply.size(); at += 256) {
        ASSERT_TRUE(line.write(reply.mid(at, 256)));
        QTest::qWait(1);
    }
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(main->statusText(3), "1.05");
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit2")->text(), "12F0");
    auto *modules = window->findChild<ConfigGrid *>("DBGrid5")->tableModel();
    EXPECT_EQ(modules->value(0, "Module_HW").toString(), "1.05");
    EXPECT_EQ(modules->value(1, "Module_HW").toString(), "Elm 8-Zone Expansion");
}

} // namespace
