// The Lark window inside the real main window: the Devices menu, closing,
// and the file commands.
#include "ConfigFile.h"
#include "DevicePort.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "LarkWindow.h"
#include "PloverWindow.h"
#include "LogPane.h"
#include "ProgressWindow.h"
#include "MainWindow.h"
#include "PtyPair.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QProgressBar>
#include <QTimer>
#include "MainWindowTestFixture.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Opens a LarkWindow inside the real main window, with the Lark model registered.
class LarkMainWindowTest : public MainWindowTestFixture<LarkWindow>
{
protected:
    LarkMainWindowTest() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}
    // Opens the window without naming a port, since these tests talk to no device.
    LarkWindow *openLark() { return openWindow(); }
    // Looks up a line edit by its control name, as "Edit2" for n = 2.
    static QLineEdit *edit(QWidget *w, int n) { return w->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n)); }
};

TEST_F(LarkMainWindowTest, DevicesMenuWhileOpenAndAfterClosing)
{
    QAction *lark = main->deviceAction(Model::Lark);
    ASSERT_TRUE(lark->isEnabled());
    LarkWindow *window = openLark();
    ASSERT_NE(window, nullptr);
    // While the window is open the action stays checked and disabled, so the Lark cannot be chosen
    // twice.
    EXPECT_TRUE(lark->isChecked());
    EXPECT_FALSE(lark->isEnabled());
    EXPECT_EQ(main->activeConfigurator(), static_cast<ConfiguratorInterface *>(window));
    // A new window has "1" as its file name until a file is saved or opened.
    EXPECT_EQ(main->currentFileName(), "1");
    QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());

    sub->close();
    // Closing only schedules the deletion; delivering the deferred deletes now lets the main
    // window see the sub-window gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(lark->isChecked());
    EXPECT_TRUE(lark->isEnabled());
}

TEST_F(LarkMainWindowTest, OpeningAgainStartsFromTheDefaults)
{
    LarkWindow *first = openLark();
    edit(first, 3)->setText("321");
    main->setCurrentFileName(QStringLiteral("/somewhere/else.ncfg"));
    main->deviceAction(Model::Lark)->setEnabled(true); // as if chosen while open
    // Opening a second time replaces the first window rather than adding one: one sub-window,
    // default texts and the file name back to "1".
    LarkWindow *second = openLark();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_NE(edit(second, 3)->text(), "321");
    EXPECT_EQ(main->currentFileName(), "1");
}

TEST_F(LarkMainWindowTest, SaveAndOpenThroughTheFileCommands)
{
    LarkWindow *window = openLark();
    ASSERT_NE(window, nullptr);
    edit(window, 2)->setText("BEEF");
    edit(window, 21)->setText("4242");
    edit(window, 37)->setText("qwerty");
    // What the window shows once the saved bytes come back.
    const ConfigValue saved = larkLayout().decode(larkLayout().encode(window->collectValue()).image);

    const QString path = files.filePath("lark.ncfg");
    ui.fileAnswers << path;
    main->saveFileAs();
    QFile file(path);
    ASSERT_TRUE(file.exists());
    // A saved configuration file is 8192 bytes; the refusal cases in the next test are built
    // around that size.
    EXPECT_EQ(file.size(), 8192);
    EXPECT_EQ(main->currentFileName(), path);

    window->showValue(larkLayout().defaults());
    // Guards the test: if the defaults already equalled the saved value, opening the file would
    // prove nothing.
    ASSERT_NE(window->collectValue(), saved);
    ui.fileAnswers << path;
    main->openFile();
    EXPECT_EQ(window->collectValue(), saved);
    EXPECT_EQ(edit(window, 37)->text(), "qwerty");
}

TEST_F(LarkMainWindowTest, AFileOfAnotherLengthIsRefusedAndShowsNothingOld)
{
    // The shared buffer still holds a saved configuration; a file that is
    // empty, short or long must not open as that configuration.
    LarkWindow *window = openLark();
    ASSERT_NE(window, nullptr);
    edit(window, 21)->setText("4242");
    const QString saved = files.filePath("saved.ncfg");
    ui.fileAnswers << saved;
    main->saveFileAs();
    const QByteArray good = readAll(saved);
    ASSERT_EQ(good.size(), 8192);
    window->showValue(larkLayout().defaults());
    const ConfigValue before = window->collectValue();

    // Each case writes a file whose length differs from 8192 bytes; every one must give the same
    // message and leave the window untouched.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"100 bytes", good.left(100)},
        {"the image without its padding", good.left(4096)},
        {"one byte too many", good + '\0'},
        {"a configuration and more", good + good},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded calls lets each case be checked for exactly one message.
        ui.calls.clear();
        const QString path = files.filePath("odd.ncfg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        ui.fileAnswers << path;
        main->openFile();
        EXPECT_EQ(ui.messages(), QStringList{"Wrong configuration data"});
        // Nothing of the configuration still held in the shared buffer shows up.
        EXPECT_EQ(window->collectValue(), before);
    }
    ui.fileAnswers << saved;
    main->openFile();
    // The file saved at the start still opens afterwards, so the refusals did not spoil the
    // buffer.
    EXPECT_EQ(edit(window, 21)->text(), "4242") << "the whole file still opens";
}

TEST_F(LarkMainWindowTest, SaveIsRefusedWhenATextIsNoNumber)
{
    LarkWindow *window = openLark();
    ASSERT_NE(window, nullptr);
    // "6O" ends in a capital letter O, so the text is not a decimal number.
    edit(window, 18)->setText("6O"); // letter O
    const QString path = files.filePath("refused.ncfg");
    ui.fileAnswers << path;
    main->saveFileAs();
    // A refused save writes no file at all.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().contains("Communication Timeout (page \"Outputs\"): \"6O\" is not a decimal number"))
        << ui.messages().last().toStdString();
    // The message names the field by its label and page, never by its control name.
    EXPECT_FALSE(ui.messages().last().contains("Edit18"));
}

TEST_F(LarkMainWindowTest, FileOfAnotherKeyChangesNothing)
{
    LarkWindow *window = openLark();
    ASSERT_NE(window, nullptr);
    ConfigValue other = larkLayout().defaults();
    other.setField("accountNumber", QStringLiteral("0FF0"));
    QByteArray key = ImageKeys::installed().keyFor(Model::Lark);
    // Flipping one bit of the first key byte gives a file the installed key cannot read.
    key[0] = char(key[0] ^ 0x20);
    const QString path = files.filePath("other.ncfg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ConfigFile::encode(Model::Lark, larkLayout().encode(other).image, key));
    file.close();

    const ConfigValue before = window->collectValue();
    ui.fileAnswers << path;
    main->openFile();
    EXPECT_EQ(window->collectValue(), before);
    // A file in another key is dropped without any message, unlike a file of the wrong length,
    // which says "Wrong configuration data".
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(LarkMainWindowTest, LarkFileOpenedInAnotherModelsWindowChangesNothing)
{
    // A good Lark file, saved from the Lark window.
    LarkWindow *lark = openLark();
    ASSERT_NE(lark, nullptr);
    edit(lark, 2)->setText("ABCD");
    const QString path = files.filePath("lark.ncfg");
    ui.fileAnswers << path;
    main->saveFileAs();
    ASSERT_TRUE(QFile::exists(path));

    registerPlover();
    // Opening the Plover configurator replaces the Lark window; the deferred deletes are delivered
    // so the Lark window is really gone.
    auto *plover = dynamic_cast<ConfiguratorWindow *>(main->openConfigurator(Model::Plover));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(plover, nullptr);
    const ConfigValue before = plover->collectValue();
    ui.calls.clear();
    ui.fileAnswers << path;
    main->openFile();
    EXPECT_EQ(plover->collectValue(), before);
    // The Lark file neither changes the Plover window nor raises a message.
    EXPECT_TRUE(ui.messages().isEmpty());
    plover->close();
    // Removes the Plover registration so later tests see only the Lark.
    ConfiguratorRegistry::remove(Model::Plover);
}

} // namespace

TEST_F(LarkMainWindowTest, AWriteRefusedBeforeSendingClosesThePort)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    // The window is opened on the pseudo-terminal's slave end, so anything the write sends could
    // be read from the other end.
    LarkWindow *window = openWindow(line.slavePath());
    ASSERT_NE(window, nullptr);
    edit(window, 18)->setText("6O"); // letter O: the write is refused
    main->writeDevice();
    ASSERT_FALSE(ui.messages().isEmpty());
    // A write refused by the field check still closes the port it opened, and the status bar says
    // so.
    EXPECT_FALSE(main->devicePort().isOpen());
    EXPECT_EQ(main->statusText(2), "Disconnected");
    EXPECT_TRUE(main->logPane()->toPlainText().contains(line.slavePath() + " is closed")) << main->LogText().toStdString();
    // Nothing arrives on the other end within 200 ms.
    EXPECT_TRUE(line.read(1, 200).isEmpty()) << "nothing was sent";

    // The next command opens the port afresh.
    main->readDevice();
    // Because the refused write closed the port, the read opens it afresh instead of finding it
    // still open.
    EXPECT_FALSE(main->logPane()->toPlainText().contains("is allready opened"));
    EXPECT_TRUE(main->devicePort().isOpen());
}

namespace {

// Records the position the progress bar had each time it was painted.
class PaintedValues : public QObject
{
public:
    // Watches the bar's events from construction on; the bar must outlive this object.
    explicit PaintedValues(QProgressBar *bar) : bar_(bar) { bar->installEventFilter(this); }
    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records the value at each paint, before the paint itself runs.
        if (watched == bar_ && event->type() == QEvent::Paint)
            values << bar_->value();
        // Returning false lets the bar go on to paint as usual.
        return false;
    }

private:
    QProgressBar *bar_;
};

} // namespace

TEST_F(LarkMainWindowTest, TheProgressWindowIsPaintedWhileAWriteRuns)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    LarkWindow *window = openWindow(line.slavePath());
    ASSERT_NE(window, nullptr);
    QProgressBar *bar = main->progressWindow()->bar();
    PaintedValues painted(bar);
    bool sawTimer = false;
    // A 1 ms single-shot timer: if the write ran timers while it repainted, this flag would be
    // set.
    QTimer::singleShot(1, main.get(), [&] { sawTimer = true; });

    main->writeDevice(); // the write runs on this thread and ends before this returns
    ASSERT_TRUE(main->progressWindow()->isVisible());
    // At least one paint must show a position strictly between empty and full, proving the bar was
    // painted mid-write and not only at its ends.
    const bool between = std::any_of(painted.values.cbegin(), painted.values.cend(),
                                     [&](int v) { return v > 0 && v < bar->maximum(); });
    EXPECT_TRUE(between) << "painted at " << painted.values.size() << " positions";
    EXPECT_TRUE(painted.values.contains(0)) << "shown before the first byte went out";
    EXPECT_FALSE(sawTimer) << "no timer ran inside the write";
}
