// The log pane's menu (Copy, Save Log…) and its bound: neither received
// bytes nor added lines let it grow without end.
#include "AtomicFile.h"
#include "FakeHid.h"
#include "FileMode.h"
#include "IsolatedSettings.h"
#include "LogMirror.h"
#include "LogPane.h"
#include "RecordingModalUi.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextCursor>

using namespace aviary;
using aviary::test::FakeHidBackend;
using aviary::test::IsolatedSettings;
using aviary::test::RecordingModalUi;

namespace {

// Members are built in declaration order, so the window starts with isolated settings, the
// recording dialogs and the fake HID backend already in place, and it is destroyed before them.
class LogPaneTest : public ::testing::Test
{
protected:
    LogPane &pane() { return *window.logPane(); }
    static QByteArray contents(const QString &name)
    {
        QByteArray data;
        // A failed read is reported with the file name and gives an empty array.
        EXPECT_TRUE(readWholeFile(name, &data)) << qPrintable(name);
        return data;
    }

    IsolatedSettings settings;
    RecordingModalUi ui;
    FakeHidBackend hid;
    MainWindow window;
    QTemporaryDir dir;
};

} // namespace

TEST_F(LogPaneTest, ThePanesMenuOffersCopyAndSaveLog)
{
    // The pane's context menu is found by object name, and separators are skipped so that only
    // command texts are compared.
    auto *popup = window.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(popup, nullptr);
    QStringList texts;
    for (QAction *a : popup->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Clear"), QStringLiteral("Copy"), QStringLiteral("Save Log\u2026")}));
}

TEST_F(LogPaneTest, ReceivedBytesAndAddedLinesStayWithinTheBound)
{
    // Received text and added lines in turn, ten times the bound in all.
    const QByteArray received = QByteArray(60, 'r') + "\r\n";
    int longest = 0;
    // Each round adds 62 received bytes plus a line of about 58 characters; with kTrimAt at 6000,
    // for example, 500 rounds add about 60000 characters.
    for (int i = 0; i < 5 * LogMirror::kTrimAt / 60; ++i) {
        window.serialNotification(received);
        window.addLogLine(QStringLiteral("line %1 ").arg(i) + QString(50, QLatin1Char('a')));
        // The largest size after any round is kept, so a trim that ran a round late would still
        // fail the check.
        longest = std::max(longest, int(pane().toPlainText().size()));
    }
    // The bound holds for the visible text and also for the window's own log length.
    EXPECT_LT(longest, LogMirror::kTrimAt + 200);
    EXPECT_LE(window.LogLength(), LogMirror::kTrimAt + 200);
    // The newest text is kept.
    EXPECT_TRUE(pane().toPlainText().endsWith(QString(50, QLatin1Char('a'))));
    // The last round's line number is still there, so the trim removes text from the front.
    EXPECT_TRUE(pane().toPlainText().contains(QStringLiteral("line %1 ").arg(5 * LogMirror::kTrimAt / 60 - 1)));

    // Lines alone, as when no device answers for a long time.
    window.clearLogAction()->trigger();
    // Each line is about 22 characters and there are 3*kTrimAt/20 of them, so roughly three times
    // the bound passes through.
    for (int i = 0; i < 3 * LogMirror::kTrimAt / 20; ++i)
        window.addLogLine(QStringLiteral("/dev/ttyUSB%1 is closed").arg(i % 10));
    EXPECT_LT(pane().toPlainText().size(), LogMirror::kTrimAt);
    // A trim keeps at least kKeep characters, less about one line, so it does not empty the pane.
    EXPECT_GE(pane().toPlainText().size(), LogMirror::kKeep - 30);
    EXPECT_TRUE(pane().toPlainText().endsWith(QStringLiteral("/dev/ttyUSB%1 is closed").arg((3 * LogMirror::kTrimAt / 20 - 1) % 10)));
}

TEST_F(LogPaneTest, SaveLogWritesTheWholeLogAsUtf8AndRemembersTheFolder)
{
    window.serialNotification("VerID: 2.07\r\n");
    window.addLogLine(QStringLiteral("Łukas: ąčęėįšųūž"));
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    ui.fileAnswers << first;
    window.logPane()->saveLogAction()->trigger();
    // The file holds the pane's plain text plus one final newline, encoded as UTF-8, so the
    // non-Latin characters survive.
    EXPECT_EQ(contents(first), (pane().toPlainText() + QLatin1Char('\n')).toUtf8());
    // The device's CR LF becomes a line break, and the added line starts on a line of its own,
    // which gives the blank line.
    EXPECT_EQ(contents(first), QStringLiteral("VerID: 2.07\n\nŁukas: ąčęėįšųūž\n").toUtf8());
    EXPECT_TRUE(ui.messages().isEmpty());
    // Only the owner can read and write the file.
    EXPECT_EQ(fileMode(first), QFileDevice::ReadOwner | QFileDevice::WriteOwner) << "a log may hold what a device sent";

    // The next dialog opens where the last log went; cancelling writes nothing.
    window.logPane()->saveLogAction()->trigger();
    // No file answer is queued for the second dialog, so it counts as cancelled.
    ASSERT_EQ(ui.count(RecordingModalUi::Call::SaveFile), 2);
    // The proposed path of the second dialog lies in the folder of the last save.
    EXPECT_EQ(QFileInfo(ui.calls.last().dir).absolutePath(), dir.path());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("first.txt")});
}

TEST_F(LogPaneTest, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    window.addLogLine(QStringLiteral("new text"));
    // A folder in the way of the file: the write cannot replace it.
    const QString blocked = dir.filePath(QStringLiteral("blocked.txt"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    ui.fileAnswers << blocked;
    // saveLog returns false and shows exactly one message, which starts with "Cannot save " and
    // the path.
    EXPECT_FALSE(pane().saveLog());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Cannot save ") + blocked)) << qPrintable(ui.messages()[0]);
    // The directory that is in the way is left as it was.
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
}

TEST_F(LogPaneTest, CopyTakesTheSelectionOrElseTheWholeLog)
{
    window.addLogLine(QStringLiteral("alpha"));
    window.addLogLine(QStringLiteral("beta"));
    // The clipboard is cleared first, so the checks show that Copy is what filled it.
    QGuiApplication::clipboard()->clear();
    window.logPane()->copyLogAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pane().toPlainText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("alpha\nbeta")));

    // Selecting from the end back to the start of the last block selects exactly "beta".
    QTextCursor cursor = pane().textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    pane().setTextCursor(cursor);
    window.logPane()->copyLogAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
}
