// Compare with File, Compare with Device and Verify after writing, through
// the main window with the Lark window, against the simulated Lark.
#include "CompareDialog.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "LarkLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "LarkWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Every test here starts from the main-window fixture set up for the Lark model, its layout and
// its registration.
class LarkCompare : public MainWindowTestFixture<LarkWindow>
{
protected:
    LarkCompare() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}

    // The defaults with one field and one table cell changed.
    static ConfigValue changed()
    {
        // The expected differences against the defaults are exactly these two: accountNumber and
        // row 2's alarmCode in inputs.
        ConfigValue v = larkLayout().defaults();
        v.setField("accountNumber", QStringLiteral("12EF"));
        v.setCell("inputs", 2, "alarmCode", QStringLiteral("00000ABCD"));
        return v;
    }
    static QString defaultText(const QString &key) { return larkLayout().defaults().text(key); }
    static QString defaultCell(int row, const QString &column)
    {
        // Assumes the cell exists and holds a string. Otherwise value() or std::get throws and the
        // test fails.
        return std::get<QString>(larkLayout().defaults().cell("inputs", row, column).value());
    }
    // The title of the page that holds a control of the window.
    static QString pageOf(QWidget *control)
    {
        // Climbs from the control to the nearest group box with a non-empty title. Untitled boxes
        // are passed over, and the result is "" when none is found.
        for (QWidget *w = control; w; w = w->parentWidget())
            if (auto *box = qobject_cast<QGroupBox *>(w); box && !box->title().isEmpty())
                return box->title();
        return {};
    }
    bool waitForLog(const QString &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // qWait keeps events flowing every 5 ms while waiting, so the log can grow meanwhile.
        while (!main->logPane()->toPlainText().contains(text) && clock.elapsed() < ms)
            QTest::qWait(5);
        // The final check is made again after the loop, so text that arrives just at the deadline
        // still counts.
        return main->logPane()->toPlainText().contains(text);
    }
    // The window after a file of value was opened in it.
    LarkWindow *openedWith(const ConfigValue &value, const QString &port = QString())
    {
        LarkWindow *window = openWindow(port);
        // Returns null if the window could not be opened. No file answer is queued in that case.
        if (!window)
            return nullptr;
        // The stored file must be queued before openFile, which takes it as the chosen file.
        ui.fileAnswers << storedFile(value, "opened.ncfg");
        main->openFile();
        return window;
    }
};

// With the window showing defaults and the file holding changed(), one comparison is shown with
// two rows: the field first, with an empty Row column, then the table cell.
TEST_F(LarkCompare, CompareWithFileListsTheFieldAndCellByPageAndCaption)
{
    LarkWindow *window = openedWith(larkLayout().defaults());
    ASSERT_NE(window, nullptr);
    const ConfigValue before = window->collectValue();
    ui.fileAnswers << storedFile(changed(), "other.ncfg");
    main->compareWithFileAction()->trigger();

    ASSERT_EQ(ui.differences.size(), 1) << ui.messages().join('|').toStdString();
    const auto &shown = ui.differences.first();
    EXPECT_EQ(shown.sideA, "This window");
    EXPECT_EQ(shown.sideB, "other.ncfg");
    EXPECT_EQ(window->collectValue(), before) << "the window keeps what it shows";

    // What the dialog's table holds.
    CompareDialog dialog(shown.caption, shown.sideA, shown.sideB, shown.rows);
    const DifferenceModel &model = *dialog.model();
    EXPECT_EQ(dialog.findChild<QTableView *>("DifferenceView")->model(), &model);
    ASSERT_EQ(model.rowCount(), 2);
    const auto cell = [&model](int row, int column) { return model.index(row, column).data().toString(); };
    EXPECT_EQ(model.headerData(DifferenceModel::SideAColumn, Qt::Horizontal).toString(), "This window");
    EXPECT_EQ(model.headerData(DifferenceModel::SideBColumn, Qt::Horizontal).toString(), "other.ncfg");

    // Page is the title of the nearest titled group box above Edit2. The next line rules out both
    // sides being empty.
    EXPECT_EQ(cell(0, DifferenceModel::PageColumn), pageOf(window->findChild<QLineEdit *>("Edit2")));
    EXPECT_FALSE(cell(0, DifferenceModel::PageColumn).isEmpty());
    EXPECT_EQ(cell(0, DifferenceModel::FieldColumn), "Account Number");
    EXPECT_EQ(cell(0, DifferenceModel::RowColumn), "");
    EXPECT_EQ(cell(0, DifferenceModel::SideAColumn), defaultText("accountNumber"));
    EXPECT_EQ(cell(0, DifferenceModel::SideBColumn), "12EF");

    EXPECT_EQ(cell(1, DifferenceModel::PageColumn), pageOf(window->findChild<QWidget *>("DBGrid1")));
    EXPECT_EQ(cell(1, DifferenceModel::FieldColumn), "Alarm Code");
    // Row index 2 in the value is shown as "3", counting from one.
    EXPECT_EQ(cell(1, DifferenceModel::RowColumn), "3");
    EXPECT_EQ(cell(1, DifferenceModel::SideAColumn), defaultCell(2, "alarmCode"));
    EXPECT_EQ(cell(1, DifferenceModel::SideBColumn), "00000ABCD");

    // The same file again: nothing differs.
    ui.fileAnswers << storedFile(window->collectValue(), "same.ncfg");
    main->compareWithFileAction()->trigger();
    ASSERT_EQ(ui.differences.size(), 2);
    EXPECT_TRUE(ui.differences.last().rows.isEmpty());
    EXPECT_EQ(DifferenceModel(ui.differences.last().rows, "a", "b").rowCount(), 0);
}

TEST_F(LarkCompare, CompareWithDeviceReadsWithoutChangingTheWindow)
{
    // The simulator starts with the changed() configuration. An empty port means it did not start,
    // and its log is shown.
    DevsimProcess device({"--model", "lark", "--config", storedFile(changed(), "device.ncfg")});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openedWith(larkLayout().defaults(), device.port());
    ASSERT_NE(window, nullptr);
    const ConfigValue before = window->collectValue();

    main->compareWithDeviceAction()->trigger();
    // The device comparison finishes asynchronously; this waits up to 5 seconds for its result.
    QTRY_COMPARE_WITH_TIMEOUT(ui.differences.size(), 1, 5000);
    const auto &rows = ui.differences.first().rows;
    EXPECT_EQ(ui.differences.first().sideB, "Device");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].caption, "Account Number");
    EXPECT_EQ(ConfigDifference::valueText(rows[0].b), "12EF");
    // where() joins the table name, the one-based row and the caption.
    EXPECT_EQ(rows[1].where(), "inputs row 3: Alarm Code");
    EXPECT_EQ(window->collectValue(), before);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    // The port is expected to close once the comparison ends.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);

    // Read Device afterwards fills the window again.
    main->readDevice();
    // Read Device afterwards loads the device's value into the window but adds no comparison.
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(window->collectValue().text("accountNumber"), "12EF");
    EXPECT_EQ(ui.differences.size(), 1);
}

TEST_F(LarkCompare, VerifyAfterWritingIsOffUntilTicked)
{
    // The setting starts unticked in the settings dialog.
    EXPECT_FALSE(main->settingsDialog()->verifyAfterWritingBox()->isChecked());
    DevsimProcess device({"--model", "lark", "--blank"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openedWith(changed(), device.port());
    ASSERT_NE(window, nullptr);
    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000)) << ui.messages().join('|').toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
    // "Verif" matches both "Verified" and "Verify failed", so the first write logs neither.
    EXPECT_FALSE(main->logPane()->toPlainText().contains("Verif"));

    main->settingsDialog()->verifyAfterWritingBox()->setChecked(true);
    // Ticking the box stores "1" at once.
    EXPECT_EQ(ReadSetting(setting::VerifyAfterWriting), "1");
    // The calls are cleared so that the messages check below sees only this second write's answer.
    ui.calls.clear();
    main->writeDevice();
    ASSERT_TRUE(waitForLog("Verified", 5000)) << main->logPane()->toPlainText().toStdString();
    EXPECT_EQ(main->statusText(0), "Verified");
    EXPECT_TRUE(ui.differences.isEmpty());
    // One answer, once the read back agrees; the write's own is in the log.
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent and verified"});
    const QString log = main->logPane()->toPlainText();
    // The read back starts only after the write's own success is logged.
    EXPECT_LT(log.lastIndexOf("Configuration was sent"), log.lastIndexOf("Reading the configuration back"));
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
}

TEST_F(LarkCompare, VerifyNamesTheFieldTheDeviceStoredOtherwise)
{
    // Verification is turned on through the setting directly, without the dialog.
    WriteSetting(setting::VerifyAfterWriting, "1");
    const FieldDescriptor *account = larkLayout().field("accountNumber");
    ASSERT_NE(account, nullptr);
    // The simulator changes the byte at the account number's offset, so it stores something other
    // than what was sent.
    DevsimProcess device({"--model", "lark", "--blank", "--alter-byte", QString::number(account->offset)});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openedWith(changed(), device.port());
    ASSERT_NE(window, nullptr);
    // The image sent is kept to work out what the device stored.
    const std::optional<QByteArray> sent = window->imageFromControls();
    ASSERT_TRUE(sent);

    main->writeDevice();
    QTRY_COMPARE_WITH_TIMEOUT(ui.differences.size(), 1, 5000);
    // Decodes the sent image with the same byte altered, giving the account text that the device
    // reports.
    const QString stored = shownWithByteAltered(*sent, account->offset).text("accountNumber");

    const auto &shown = ui.differences.first();
    EXPECT_EQ(shown.sideA, "Written");
    EXPECT_EQ(shown.sideB, "Device");
    // The list is the one answer, and says what it means.
    EXPECT_TRUE(shown.summary.startsWith("Verify failed")) << shown.summary.toStdString();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    ASSERT_EQ(shown.rows.size(), 1);
    EXPECT_EQ(shown.rows[0].caption, "Account Number");
    EXPECT_EQ(shown.rows[0].a, QJsonValue("12EF"));
    EXPECT_EQ(shown.rows[0].b, QJsonValue(stored));
    const QString log = main->logPane()->toPlainText();
    EXPECT_TRUE(log.contains("Verify failed")) << log.toStdString();
    EXPECT_TRUE(log.contains("Account Number")) << log.toStdString();
    EXPECT_FALSE(log.contains("Verified"));
    EXPECT_EQ(main->statusText(0), "Verify failed");
    // A failed verify leaves the window's values as written.
    EXPECT_EQ(window->collectValue().text("accountNumber"), "12EF") << "the window keeps what was written";
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
}

TEST_F(LarkCompare, AReadBackThatNeverEndsIsNotVerified)
{
    WriteSetting(setting::VerifyAfterWriting, "1");
    // The device takes the write but stops in the middle of its read answer.
    DevsimProcess device({"--model", "lark", "--blank", "--truncate", "100"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openedWith(changed(), device.port());
    ASSERT_NE(window, nullptr);

    main->writeDevice();
    const QString answer = "Configuration was sent, but reading it back to verify it failed: Device Not Responding";
    // The read back must time out before the answer comes, hence the longer 8 second wait.
    ASSERT_TRUE(waitForMessage(answer, 8000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.messages(), QStringList{answer});
    EXPECT_TRUE(waitForLog("Verify failed", 2000)) << main->logPane()->toPlainText().toStdString();
    EXPECT_FALSE(main->logPane()->toPlainText().contains("Verified"));
    // No read back completed, so there is no list of differences, only the message.
    EXPECT_TRUE(ui.differences.isEmpty());
    EXPECT_FALSE(main->devicePort().isOpen());
}

} // namespace
