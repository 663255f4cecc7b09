// The Wren (Finch) configurator window on a fake main window: its pages and
// rules, the reported and the custom MAC address, the panel code, the
// default configuration, and the write that waits on the write thread.
#include "Codec.h"
#include "ConfigFile.h"
#include "FinchLayout.h"
#include "ImageFrame.h"
#include "LayoutTesting.h"
#include "PageTree.h"
#include "SealedWrite.h"
#include "FinchWindow.h"
#include "TestPrinters.h"
#include "WindowTestFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace aviary;
using aviary::test::FakeClock;
using aviary::test::RecordingModalUi;
using aviary::test::WindowTestFixture;

namespace {

// Tests three windows on a fake host instead of a main window: the Wren (Finch) configurator's
// pages, field rules, MAC boxes, panel codes, default file and sealed write; the Finchv2 window,
// which shows received images but neither writes nor saves; and the Finchv2 USB firmware update.
// FinchWindowTest sends device bytes through feed() and reads what the window sent from
// host->line. writeAndWait runs Write Device with the sending on its own thread and a queued
// device answer. Finchv2UpdateTest arms an update from a file on disk, and each step() calls
// sendFirmwareBlock once, so a test can put device tokens and clock moves between blocks.
constexpr int kAnnouncement = 9; // "\n\rCFGDATA"

class FinchWindowTest : public WindowTestFixture<FinchWindow>
{
protected:
    FinchWindowTest() : WindowTestFixture(Model::Finch, QSize(900, 600)) {}

    // Builds an image from named fields through the Finch layout, so tests need not place bytes by
    // hand.
    static QByteArray imageOf(const ConfigValue &value) { return WindowTestFixture::imageOf(finchLayout(), value); }
    // Controls are found by object name: combo(3) is "ComboBox3", checkBox(3) is "CheckBox3".
    QComboBox *combo(int n) { return child<QComboBox>(QStringLiteral("ComboBox%1").arg(n)); }
    QCheckBox *checkBox(int n) { return child<QCheckBox>(QStringLiteral("CheckBox%1").arg(n)); }
    // The token and then the framed image, as a device sends them in answer to a read.
    void showImage(const QByteArray &image)
    {
        feed("\r\nCFGDATASEND");
        feed(frameOf(image));
    }

    // Write Device as the program runs it: the send sequence on a thread of
    // its own, the byte handler on this one. `answer` is what the device
    // says once the whole frame is in (nothing when empty).
    void writeAndWait(const QByteArray &answer)
    {
        // Atomic because onWrite is called on the send thread. sent is captured by reference, so
        // onWrite is cleared before this function returns.
        std::atomic<int> sent{0};
        host->line.onWrite = [this, &sent, answer](const QByteArray &bytes) {
            sent += int(bytes.size());
            // Answers only once the total reaches 9 + kFrameSize, after the last frame byte. The
            // answer is queued to the window's thread, so feed runs there as the byte handler does
            // in the program.
            if (sent == kAnnouncement + SealedWrite::kFrameSize && !answer.isEmpty())
                QMetaObject::invokeMethod(window.get(), [this, answer] { feed(answer); }, Qt::QueuedConnection);
        };
        window->writeDevice();
        // Exactly one thread start; on failure the messages shown explain why none began.
        ASSERT_EQ(host->cfgThreadStarts, 1) << ui.messages().join('|').toStdString();
        EXPECT_TRUE(window->offers(ConfiguratorInterface::Operation::ConfigSendStep));
        EXPECT_FALSE(host->transferCommandsEnabled);
        EXPECT_TRUE(host->progressShown);
        EXPECT_EQ(host->progressMaximum, SealedWrite::kProgressMaximum);
        // Nothing goes out on the UI thread: the window stays free meanwhile.
        EXPECT_TRUE(host->line.writes.isEmpty());

        // Only this step writes; afterwards it must have asked its thread to stop and hidden the
        // progress.
        runConfigSendStep();
        host->line.onWrite = nullptr;
        EXPECT_TRUE(host->cfgStop) << "the step ends its thread";
        EXPECT_FALSE(host->progressShown);
    }

    // The frame on the line, descrambled.
    QByteArray plainFrame()
    {
        const QByteArray sent = host->line.sent();
        // The line carries the 9-byte announcement and exactly one frame, nothing else.
        EXPECT_EQ(sent.size(), kAnnouncement + SealedWrite::kFrameSize);
        EXPECT_EQ(sent.left(kAnnouncement), QByteArray("\n\rCFGDATA"));
        QByteArray frame = sent.mid(kAnnouncement);
        // Descrambled in place with the fixture's key, so the checks see the plain frame.
        DescrambleImage(reinterpret_cast<uint8_t *>(frame.data()), int(frame.size()), key().constData(),
                        int(key().size()));
        return frame;
    }
};

TEST_F(FinchWindowTest, CaptionPagesAndControls)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Wren configuration");
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->title(), "System Settings");
    EXPECT_EQ(child<QGroupBox>("GroupBox12")->title(), "Module Events  Summary");
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox6")->isVisible());
    // Selecting the Ethernet page swaps which group box is visible.
    window->pageTree().selectKey(kPageEthernet);
    EXPECT_TRUE(child<QGroupBox>("GroupBox6")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox1")->isVisible());
    EXPECT_EQ(combo(3)->count(), 13);
    // 13 panels, with room for 14 items so an added unknown-panel entry also shows without
    // scrolling.
    EXPECT_EQ(combo(3)->maxVisibleItems(), 14);
    EXPECT_TRUE(edit(19)->isReadOnly());
    EXPECT_EQ(edit(37)->echoMode(), QLineEdit::Password);
    // Form defaults.
    EXPECT_EQ(text(2), "0000");
    EXPECT_EQ(text(16), "20");
    EXPECT_EQ(text(17), "01");
    EXPECT_EQ(text(18), "5");
    EXPECT_EQ(text(20), "");
    EXPECT_EQ(combo(4)->currentText(), "Level");
    EXPECT_EQ(combo(3)->currentIndex(), 0);
    EXPECT_FALSE(edit(1)->isEnabled()); // NRV 03: no EBS serial number
}

TEST_F(FinchWindowTest, ReportedMacAfterMacsend)
{
    open();
    // Six bytes after the token, shown as colon-separated hex.
    feed(QByteArray("\r\nMACSEND") + QByteArray::fromHex("001B2C3D4E5F"));
    EXPECT_EQ(text(19), "00:1B:2C:3D:4E:5F");
    // Whatever the bytes are: a CR, printable bytes, 0xFF.
    feed(QByteArray("\rMACSEND") + QByteArray::fromHex("0D41FF7A0000"));
    EXPECT_EQ(text(19), "0D:41:FF:7A:00:00");
}

TEST_F(FinchWindowTest, UncheckingCustomMacEmptiesTheBoxesAndStoresZeros)
{
    open();
    // Pulse Time is given a value because an empty one stops the image from being built.
    edit(20)->setText("3");
    checkBox(3)->setChecked(true);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(edit(31 + i)->isEnabled());
        edit(31 + i)->setText(QStringLiteral("%1F").arg(i + 1));
    }
    std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    // The custom MAC is stored at bytes 24 to 29 and its switch at byte 4.
    EXPECT_EQ(image->mid(24, 6).toHex(), "1f2f3f4f5f6f");
    EXPECT_EQ(uint8_t(image->at(4)), 1);

    checkBox(3)->setChecked(false);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(edit(31 + i)->isEnabled());
        EXPECT_EQ(text(31 + i), "");
    }
    image = window->imageFromControls();
    ASSERT_TRUE(image) << ui.messages().join('|').toStdString();
    EXPECT_EQ(image->mid(24, 6), QByteArray(6, '\0'));
    EXPECT_EQ(uint8_t(image->at(4)), 0);
}

// Ticking "Use Custom MAC" shows the address that will be stored: 00 in
// every box that unticking emptied, what a box holds otherwise. A box that
// cannot be stored is named on its own.
TEST_F(FinchWindowTest, TickingCustomMacShowsTheAddressThatWillBeStored)
{
    open();
    edit(20)->setText("3");
    checkBox(3)->setChecked(true);
    checkBox(3)->setChecked(false);
    // Ticked, unticked and ticked again: the boxes that unticking emptied now show 00.
    checkBox(3)->setChecked(true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(31 + i), "00") << i;
    std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image) << ui.messages().join('|').toStdString();
    EXPECT_EQ(image->mid(24, 6), QByteArray(6, '\0'));

    // As a new window shows it, with the default file the build makes.
    QFile staged(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Finch_Default.ncfg"));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    host->fileBuffer() = staged.readAll();
    window->loadFromFileBuffer();
    edit(20)->setText("3");
    checkBox(3)->setChecked(true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(31 + i), "00") << i;

    // Box 2 is empty and box 5 holds "G"; each is named on its own line, and no other MAC box is
    // named.
    edit(32)->setText("");
    edit(35)->setText("G");
    ui.calls.clear();
    EXPECT_FALSE(window->storeToFileBuffer());
    ASSERT_EQ(ui.messages().size(), 1);
    const QStringList lines = ui.messages()[0].split('\n');
    EXPECT_EQ(lines.filter("MAC Address box 2").size(), 1) << ui.messages()[0].toStdString();
    EXPECT_EQ(lines.filter("MAC Address box 5").size(), 1) << ui.messages()[0].toStdString();
    EXPECT_EQ(lines.filter("MAC Address").size(), 2) << ui.messages()[0].toStdString();
}

TEST_F(FinchWindowTest, ReceivedImageShowsMacBytesOnlyWithCustomMac)
{
    open();
    ConfigValue v = finchDefaultConfiguration();
    v.setField("useCustomMac", true);
    for (int i = 1; i <= 6; ++i)
        v.setField(QStringLiteral("customMacByte%1").arg(i), QStringLiteral("0%1").arg(i));
    // Byte 1 set to AB after the loop, so box 1 shows a value that differs from the rest.
    v.setField("customMacByte1", QStringLiteral("AB"));
    showImage(imageOf(v));
    EXPECT_TRUE(edit(31)->isEnabled());
    EXPECT_EQ(text(31), "AB");
    v.setField("useCustomMac", false);
    showImage(imageOf(v));
    EXPECT_FALSE(edit(31)->isEnabled());
    EXPECT_EQ(text(31), "");
}

TEST_F(FinchWindowTest, PanelTypeByItsCodeAndAnUnknownCodeKept)
{
    open();
    QByteArray image = imageOf(finchDefaultConfiguration());
    // Panel code at byte 68; the checksum is stored again after every edit so the image is
    // accepted.
    image[68] = char(0x26);
    ImageFrame::storeImageChecksum(image);
    showImage(image);
    EXPECT_EQ(combo(3)->currentText(), "PARADOX DIGIPLEX NE96, EVO96");
    EXPECT_EQ(uint8_t(window->imageFromControls()->at(68)), 0x26);

    // 0x5A matches no panel: a 14th item names it, and the image written back equals the image
    // shown, byte for byte.
    image[68] = char(0x5A);
    ImageFrame::storeImageChecksum(image);
    showImage(image);
    EXPECT_EQ(combo(3)->count(), 14);
    EXPECT_EQ(combo(3)->currentText(), "Unknown panel (0x5A)");
    std::optional<QByteArray> written = window->imageFromControls();
    ASSERT_TRUE(written);
    EXPECT_EQ(uint8_t(written->at(68)), 0x5A);
    EXPECT_EQ(*written, image);

    // Choosing a panel stores its code; a known code shown again drops the extra item.
    combo(3)->setCurrentIndex(1);
    EXPECT_EQ(uint8_t(window->imageFromControls()->at(68)), 0x11);
    image[68] = char(0x41);
    ImageFrame::storeImageChecksum(image);
    // 0x41 is a known panel, so the extra item is removed and the list returns to 13.
    showImage(image);
    EXPECT_EQ(combo(3)->count(), 13);
    EXPECT_EQ(combo(3)->currentText(), "GE CADDX NX-4, NX-6, NX-8");
}

TEST_F(FinchWindowTest, ZoneTypeBeyondTheListShowsError)
{
    open();
    QByteArray image = imageOf(finchDefaultConfiguration());
    // Zone types per row start at byte 288: 3 is past the list and shows ERROR, which is stored
    // back as 0xFF; 2 shows EOL.
    image[288] = 3;
    image[289] = 2;
    ImageFrame::storeImageChecksum(image);
    showImage(image);
    FixedTableModel *inputs = grid("DBGrid1")->tableModel();
    EXPECT_EQ(inputs->value(0, "Zone_Type").toString(), "ERROR");
    EXPECT_EQ(inputs->value(1, "Zone_Type").toString(), "EOL");
    EXPECT_EQ(uint8_t(window->imageFromControls()->at(288)), 0xFF);
}

TEST_F(FinchWindowTest, PingTimeIsRoundedToTensWhenLeft)
{
    open();
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {{"25", "30"}, {"24", "20"}, {"3", "10"}, {"0", "10"}, {"", "10"}, {"995", "1000"}};
    for (const auto &c : cases) {
        edit(16)->setText(QString::fromLatin1(c.typed));
        // The rounding applies when the box is left after a typed change.
        edit(16)->setModified(true); // typed, not put there by the program
        leave(edit(16));
        EXPECT_EQ(text(16), c.shown) << c.typed;
    }
}

TEST_F(FinchWindowTest, DefaultConfigurationCheckedByItsTrailingChecksum)
{
    ConfigValue v = finchDefaultConfiguration();
    v.setField("accountNumber", QStringLiteral("AB12"));
    // A valid default file whose account number differs from the form default, so loading it is
    // visible.
    QByteArray file = ConfigFile::encode(Model::Finch, imageOf(v));
    ASSERT_FALSE(file.isEmpty());
    writeDefaultFile("Finch_Default.ncfg", file);
    open();
    EXPECT_EQ(text(2), "AB12");
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    // The window is destroyed so the next open reads the changed file again.
    window.reset();

    file[4097] = char(file[4097] ^ 0x01); // the clear checksum after the image
    writeDefaultFile("Finch_Default.ncfg", file);
    open();
    // One bit changed: the file is refused with a message and the window keeps the layout's
    // normalized defaults.
    EXPECT_EQ(ui.messages(), QStringList{"Wrong Default configuration data"});
    EXPECT_EQ(text(2), "0000");
    EXPECT_EQ(window->collectValue(), finchLayout().normalized(finchLayout().defaults()));
}

TEST_F(FinchWindowTest, EmptyOrNonNumericBoxesRefuseWriteAndSave)
{
    open();
    const struct {
        int box;
        const char *text;
        const char *caption;
    } cases[] = {{20, "", "Pulse Time"}, {18, "", "Time Return to Primary IP"}, {18, "5m", "Time Return to Primary IP"}};
    for (const auto &c : cases) {
        // Both boxes are reset to valid values each time, so only the case's box is wrong.
        edit(20)->setText("2");
        edit(18)->setText("5");
        edit(c.box)->setText(QString::fromLatin1(c.text));
        ui.calls.clear();
        EXPECT_FALSE(window->storeToFileBuffer());
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].contains(QString::fromLatin1(c.caption))) << ui.messages()[0].toStdString();
        ui.calls.clear();
        // Write Device refuses with the same single message as saving.
        window->writeDevice();
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].contains(QString::fromLatin1(c.caption)));
    }
    // Across all refused cases no send thread began, nothing went out and the transfer commands
    // stayed enabled.
    EXPECT_EQ(host->cfgThreadStarts, 0);
    EXPECT_TRUE(host->line.writes.isEmpty());
    EXPECT_TRUE(host->transferCommandsEnabled);
}

TEST_F(FinchWindowTest, WriteSendsTheSealedFrameAndCfgOkCompletesIt)
{
    open();
    edit(20)->setText("7");
    edit(2)->setText("12AB");
    // Taken before the write, so the frame's image can be compared with what the controls held.
    const std::optional<QByteArray> shown = window->imageFromControls();
    ASSERT_TRUE(shown);
    writeAndWait("\r\nCfgOK\r\n");
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    EXPECT_EQ(host->receiveClears, 1);
    // Progress grows by the frame share and then by the answer share.
    EXPECT_EQ(host->progressAdvanced, SealedWrite::kProgressAfterFrame + SealedWrite::kProgressOnAnswer);

    const QByteArray frame = plainFrame();
    // 4096 image bytes, the marker 0x02, the CRC16 of those first 4097 bytes low byte first, then
    // 5 zero bytes: 4096 + 1 + 2 + 5 = 4104.
    ASSERT_EQ(frame.size(), 4104);
    EXPECT_EQ(frame.left(4096), *shown);
    EXPECT_TRUE(ImageFrame::imageChecksumMatches(frame.left(4096)));
    EXPECT_EQ(uint8_t(frame[4096]), 0x02);
    EXPECT_EQ(ImageFrame::readLe16(frame.constData() + 4097),
              Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), 4097));
    EXPECT_EQ(frame.mid(4099), QByteArray(5, '\0'));
}

TEST_F(FinchWindowTest, SilentDeviceIsNotResponding)
{
    open();
    edit(20)->setText("7");
    FakeClock clock(1000, 25); // the 4000 ms pass in a moment
    host->writeClock = &clock;
    writeAndWait({});
    EXPECT_EQ(ui.messages(), QStringList{"Device Not Responding"});
    // At least the answer timeout passed on the fake clock before giving up.
    EXPECT_GE(clock.time - 1000, uint32_t(SealedWrite::kAnswerTimeoutMs));
    // No answer arrived, so only the frame's share of progress was added.
    EXPECT_EQ(host->progressAdvanced, SealedWrite::kProgressAfterFrame);
}

TEST_F(FinchWindowTest, WriteErrorShowsBothBoxes)
{
    open();
    edit(20)->setText("7");
    writeAndWait("\r\nWRITEERROR\r\n");
    // Two boxes: the first offers Ok only, and the log records the error line too.
    EXPECT_EQ(ui.messages(), (QStringList{"Write ERROR", "Write Error"}));
    EXPECT_EQ(ui.calls.first().buttons, RecordingModalUi::Ok);
    EXPECT_TRUE(host->log.contains("Write ERROR..."));
}

TEST_F(FinchWindowTest, ClosingWindowEndsAWaitingWrite)
{
    open();
    edit(20)->setText("7");
    host->windowGoing = true; // as the main window does when the window closes
    writeAndWait({});
    // The wait was given up: no message about a device that was not asked.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
}

TEST_F(FinchWindowTest, FileBufferCarriesTheTrailingChecksum)
{
    open();
    edit(20)->setText("9");
    edit(3)->setText("60");
    ASSERT_TRUE(window->storeToFileBuffer());
    // The first 4100 bytes must decode as a valid default file.
    const QByteArray file = host->buffer.left(4100);
    const ConfigFile::Decoded back = ConfigFile::decode(Model::Finch, file, FilePurpose::Default);
    ASSERT_TRUE(back.ok()) << ConfigFile::describe(back.check).toStdString();
    // Defaults are shown first, so the reload proves the values come from the buffer.
    window->showValue(finchLayout().defaults());
    window->loadFromFileBuffer();
    EXPECT_EQ(text(3), "60");
    EXPECT_EQ(text(20), "9");
}

TEST_F(FinchWindowTest, EveryFieldAtTheTopOfItsWidthSurvivesReadAndWrite)
{
    open();
    // Every field set to the top of its width must come back unchanged after the window shows it
    // and builds it again.
    expectWindowKeepsImage(finchLayout(), imageOf(aviary::testing::topOfWidth(finchLayout())));
}

} // namespace

namespace {

class Finchv2WindowTest : public WindowTestFixture<Finchv2Window>
{
protected:
    Finchv2WindowTest() : WindowTestFixture(Model::Finchv2, QSize(900, 600)) {}
};

TEST_F(Finchv2WindowTest, ShowsAReceivedImageWithItsMacBytesWhateverTheCustomMacByteSays)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Finch cconfiguration");
    // The Finchv2 window has no custom MAC switch, no Pulse Time box and no ComboBox4.
    EXPECT_EQ(window->findChild<QCheckBox *>("CheckBox3"), nullptr);
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit20"), nullptr);
    EXPECT_EQ(window->findChild<QComboBox *>("ComboBox4"), nullptr);
    EXPECT_EQ(child<QComboBox>("ComboBox3")->itemText(0), "INTERFACE  Kestrel,Robin,Siskin,Thrush");

    ConfigValue v = finchDefaultConfiguration();
    v.setField("accountNumber", QStringLiteral("BEEF"));
    for (int i = 1; i <= 6; ++i)
        v.setField(QStringLiteral("customMacByte%1").arg(i), QStringLiteral("A%1").arg(i));
    v.setField("panelType", 0x26);
    // Both switch states: the MAC boxes show the image's bytes and stay enabled either way.
    for (bool customMac : {false, true}) {
        v.setField("useCustomMac", customMac);
        QByteArray image = finchLayout().encode(v).image;
        // A Finch image stores no MAC bytes while its switch is off; a device may.
        image.replace(24, 6, QByteArray::fromHex("A1A2A3A4A5A6"));
        ImageFrame::storeImageChecksum(image);
        feed("\r\nCFGDATASEND");
        feed(frameOf(image));
        ASSERT_TRUE(ui.messages().contains("Configuration was received")) << ui.messages().join('|').toStdString();
        EXPECT_TRUE(host->log.contains("Receiving Finch configuration data..."));
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(edit(31 + i)->isEnabled());
            EXPECT_EQ(text(31 + i), QStringLiteral("A%1").arg(i + 1)) << customMac;
        }
        EXPECT_EQ(text(2), "BEEF");
        EXPECT_EQ(child<QComboBox>("ComboBox3")->currentText(), "PARADOX DIGIPLEX NE96, EVO96");
        // Cleared so the next pass checks its own success message.
        ui.calls.clear();
    }
}

TEST_F(Finchv2WindowTest, NeitherWritesNorSavesAndItsBootloaderTokenWritesNothing)
{
    open();
    using Op = ConfiguratorInterface::Operation;
    // Write and save are not offered, and each states a reason; loading and the send step are not
    // offered either.
    for (Op op : {Op::WriteDevice, Op::StoreToFileBuffer}) {
        EXPECT_FALSE(window->offers(op));
        EXPECT_FALSE(window->unavailableReason(op).isEmpty());
    }
    EXPECT_FALSE(window->offers(Op::LoadFromFileBuffer));
    EXPECT_FALSE(window->offers(Op::ConfigSendStep));
    // Without an armed update, the bootloader token sends nothing and shows nothing.
    feed("\r\nFinchv2_boot_1v0\r\n");
    EXPECT_TRUE(host->line.writes.isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty());
}

} // namespace

namespace {

// A firmware file of blocks with the given data lengths, each length low byte first.
QByteArray usbFirmware(std::initializer_list<int> lengths)
{
    // value keeps counting across blocks, so no two neighbouring blocks hold the same bytes; {3,
    // 70, 1} gives blocks of 5, 72 and 3 bytes, 80 in all.
    QByteArray file;
    int value = 1;
    for (int n : lengths) {
        // Low byte then high byte of the length.
        file.append(char(n & 0xFF)).append(char(n >> 8));
        for (int i = 0; i < n; ++i)
            file.append(char(value++ & 0xFF));
    }
    return file;
}

class Finchv2UpdateTest : public Finchv2WindowTest
{
protected:
    void arm(const QByteArray &file)
    {
        const QString path = dataDir.filePath("finchv2.enc");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ui.fileAnswers << path;
        window->updateFirmware();
        // The boot thread runs and no serial port was opened for the update.
        ASSERT_TRUE(host->bootThreadRunning);
        EXPECT_EQ(host->portOns, 0) << "the update needs no serial port";
        EXPECT_EQ(ui.messages(), QStringList{"Please connect and reset your hardware..."});
        EXPECT_TRUE(host->log.contains("Firmware file have been loaded"));
        // Cleared so each test sees only the messages that follow arming.
        ui.calls.clear();
    }
    void step() { window->sendFirmwareBlock(); }
};

TEST_F(Finchv2UpdateTest, WholeFileGoesOutBlockByBlockAndResetEndsIt)
{
    open();
    const QByteArray file = usbFirmware({3, 70, 1});
    arm(file);
    // Before the bootloader announces itself, a step sends nothing.
    step();
    EXPECT_TRUE(host->usbWrites.isEmpty()) << "nothing before the bootloader announces itself";
    feed("\r\nFinchv2_boot_1v0\r\n");
    step();
    ASSERT_EQ(host->usbWrites, QList<QByteArray>{"CON"});
    step();
    // Further steps do not send CON again.
    EXPECT_EQ(host->usbWrites.size(), 1) << "CON once";

    feed("\r\nBOOT\r\n");
    step();
    ASSERT_EQ(host->usbWrites.size(), 2);
    // After BOOT the first block goes out with its two length bytes: 2 + 3 = 5 bytes.
    EXPECT_EQ(host->usbWrites[1], file.left(5));
    step();
    EXPECT_EQ(host->usbWrites.size(), 2) << "the next block waits for ACK";
    feed("\r\nACK\r\n");
    step();
    ASSERT_EQ(host->usbWrites.size(), 3);
    // The second block is 2 + 70 = 72 bytes, starting at offset 5.
    EXPECT_EQ(host->usbWrites[2], file.mid(5, 72));
    feed("\r\nACK\r\n");
    step();
    ASSERT_EQ(host->usbWrites.size(), 4);
    EXPECT_EQ(host->usbWrites[3], file.mid(77));
    feed("\r\nACK\r\n");
    // After the last ACK nothing more is sent, but the boot thread keeps running until RESET.
    step(); // the whole file is out: nothing more to send
    EXPECT_EQ(host->usbWrites.size(), 4);
    EXPECT_TRUE(host->bootThreadRunning);

    // RESET after the whole file counts as success and ends the update.
    feed("\r\nRESET\r\n");
    EXPECT_EQ(ui.messages(), QStringList{"Update successful. Reset module to continue..."});
    EXPECT_TRUE(host->log.contains("Update successful"));
    EXPECT_FALSE(host->bootThreadRunning);
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_TRUE(host->line.writes.isEmpty()) << "nothing on the serial line";
}

TEST_F(Finchv2UpdateTest, NoAckForTwentySecondsIsATimeout)
{
    // The fake clock starts at 5000 ms.
    FakeClock clock(5000);
    host->writeClock = &clock;
    open();
    arm(usbFirmware({4, 4}));
    feed("\r\nFinchv2_boot_1v0\r\n");
    step();
    feed("\r\nBOOT\r\n");
    step();
    ASSERT_EQ(host->usbWrites.size(), 2);
    clock.time += 15000;
    // The ACK resets the no-progress wait, so 15000 ms later the next block still goes out.
    feed("\r\nACK\r\n"); // progress: the wait starts again
    clock.time += 15000;
    step();
    ASSERT_EQ(host->usbWrites.size(), 3);
    EXPECT_TRUE(ui.messages().isEmpty());
    // Exactly 20000 ms since the ACK still runs; one more millisecond ends it, so the limit is
    // strictly more than 20000 ms.
    clock.time += 5000; // 20000 ms since the ACK: not yet more
    step();
    EXPECT_TRUE(host->bootThreadRunning);
    clock.time += 1;
    step();
    EXPECT_EQ(ui.messages(), QStringList{"Updating Timeout"});
    EXPECT_FALSE(host->bootThreadRunning);
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_EQ(host->usbWrites.size(), 3);
}

TEST_F(Finchv2UpdateTest, ABlockRunningPastTheFileEndsTheUpdate)
{
    open();
    QByteArray file = usbFirmware({4});
    // The header says 40 bytes but only 4 follow: CON goes out, the block never does, and the
    // update fails.
    file[0] = char(40); // says 40 bytes, holds 4
    arm(file);
    feed("\r\nFinchv2_boot_1v0\r\n");
    step();
    feed("\r\nBOOT\r\n");
    step();
    EXPECT_EQ(host->usbWrites, QList<QByteArray>{"CON"});
    EXPECT_EQ(ui.messages(), QStringList{"Update failure"});
    EXPECT_FALSE(host->state.FirmwareLoaded);
}

TEST_F(Finchv2WindowTest, BootloaderTokenWithoutAnArmedUpdateWritesNothingOverUsb)
{
    open();
    feed("\r\nFinchv2_boot_1v0\r\n");
    // Stepping without an armed update writes nothing over USB or the serial line.
    window->sendFirmwareBlock();
    EXPECT_TRUE(host->usbWrites.isEmpty());
    EXPECT_TRUE(host->line.writes.isEmpty());
}

} // namespace
