// The configuration behind the window, as the installer sees it in the main
// window: the file name and the unsaved mark in the captions, the question
// before unsaved edits are lost, and File → "Recent Files". The Lark window
// stands for every model of the framework.
#include "ExchangeProfile.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "MainWindowTestFixture.h"
#include "RecentFiles.h"
#include "Settings.h"
#include "LarkWindow.h"
#include "TestPrinters.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <QTabWidget>
#include "FileMode.h"

#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;
using aviary::test::RecordingModalUi;

namespace {

const QString kUntitledQuestion = QStringLiteral("Save changes to untitled?");

class DocumentTest : public MainWindowTestFixture<LarkWindow>
{
protected:
    DocumentTest() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}

    // Looks the edit box up by its object name; the tests use it as the box showing the
    // "accountNumber" field, since a stored file with that field set shows its value here.
    static QLineEdit *account(LarkWindow *w) { return w->findChild<QLineEdit *>(QStringLiteral("Edit2")); }
    // Reads the text of the tab that holds the page widget named "TabSheet1"; the caption tests
    // expect it to end in " - " plus the file name, with a trailing '*' while edits are unsaved.
    static QString tabCaption(LarkWindow *w)
    {
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("TPageControl1"));
        return tabs->tabText(tabs->indexOf(w->findChild<QWidget *>(QStringLiteral("TabSheet1"))));
    }
    // Edits are compared once the event loop runs, as after typing.
    static void settle() { QCoreApplication::processEvents(); }

    // Keeps only the save questions among everything the recording UI was asked to show, so status
    // words such as "Configuration was received" never count as a question.
    QStringList questions() const { return ui.messages().filter(QStringLiteral("Save changes to")); }
    // Returns false both when no subwindow is current and when the window refuses to close, as it
    // does after a Cancel answer.
    bool closeWindow()
    {
        QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
        const bool closed = sub && sub->close();
        // Runs the pending deleteLater calls so the closed window is really gone before the next
        // step looks at the MDI area.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    // Writes the layout's default value with only the account changed, so a test can later tell by
    // the shown account whether this file was the one opened.
    QString storedAccount(const QString &account, const QString &name)
    {
        ConfigValue value = larkLayout().defaults();
        value.setField("accountNumber", account);
        return storedFile(value, name);
    }
    // Lists the menu's entries by the path in each action's data, in menu order, which the
    // recent-files test expects to be most recent first.
    QStringList recentEntries() const
    {
        QStringList entries;
        for (QAction *a : main->recentFilesMenu()->actions())
            entries << a->data().toString();
        return entries;
    }
    // Returns null when no entry carries the path; callers trigger the result directly, so they
    // only ask for paths they expect to be listed.
    QAction *recentEntry(const QString &path) const
    {
        for (QAction *a : main->recentFilesMenu()->actions())
            if (a->data().toString() == path)
                return a;
        return nullptr;
    }
};

TEST_F(DocumentTest, TheCaptionsShowTheFileAndWhetherItsEditsAreUnsaved)
{
    LarkWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    settle();
    EXPECT_TRUE(main->windowTitle().contains("untitled")) << main->windowTitle().toStdString();
    EXPECT_TRUE(tabCaption(window).endsWith(" - untitled")) << tabCaption(window).toStdString();
    EXPECT_FALSE(main->isWindowModified());

    const QString original = account(window)->text();
    account(window)->setText("ABCD");
    settle();
    EXPECT_TRUE(main->isWindowModified());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(tabCaption(window).endsWith(" - untitled*")) << tabCaption(window).toStdString();

    // Typed back as it was: nothing left to save.
    account(window)->setText(original.toLower());
    settle();
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_TRUE(tabCaption(window).endsWith(" - untitled"));

    account(window)->setText("ABCD");
    // Each dialog answer is queued before the call that asks for it; saveFileAs takes this path as
    // the Save As choice.
    ui.fileAnswers << files.filePath("site.ncfg");
    main->saveFileAs();
    settle();
    EXPECT_EQ(fileMode(files.filePath("site.ncfg")), QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "a configuration holds passwords";
    EXPECT_TRUE(main->windowTitle().contains("site.ncfg")) << main->windowTitle().toStdString();
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_TRUE(tabCaption(window).endsWith(" - site.ncfg")) << tabCaption(window).toStdString();
    EXPECT_FALSE(main->windowTitle().contains("untitled"));
}

TEST_F(DocumentTest, ClosingAnEditedWindowAsksAndDoesWhatTheAnswerSays)
{
    // Each case gives the answer to the question, the Save As path (if any), and whether the
    // window must be gone afterwards.
    const struct {
        const char *name;
        int answer;
        QString saveAs; // the Save As dialog's answer; empty: cancelled
        bool closes;
    } cases[] = {
        {"Discard", RecordingModalUi::Discard, {}, true},
        {"Save, named in the dialog", RecordingModalUi::Save, files.filePath("saved.ncfg"), true},
        {"Save, dialog cancelled", RecordingModalUi::Save, {}, false},
        {"Cancel", RecordingModalUi::Cancel, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LarkWindow *window = openWindow();
        ASSERT_NE(window, nullptr);
        account(window)->setText("ABCD");
        // Clearing the recorded calls makes ui.calls.first() below the question of this case
        // alone.
        ui.calls.clear();
        ui.buttonAnswers << c.answer;
        if (!c.saveAs.isEmpty())
            ui.fileAnswers << c.saveAs;

        main->closeFileAction()->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Exactly one question per case, including "Save, dialog cancelled", where no file answer
        // is queued and the empty answer stands for a cancelled dialog.
        ASSERT_EQ(questions(), QStringList{kUntitledQuestion});
        EXPECT_EQ(ui.calls.first().buttons, RecordingModalUi::Save | RecordingModalUi::Discard | RecordingModalUi::Cancel);
        EXPECT_EQ(main->mdiArea()->subWindowList().isEmpty(), c.closes);
        // The Lark item under Devices stays ticked just as long as its window stays open.
        EXPECT_EQ(main->deviceAction(Model::Lark)->isChecked(), !c.closes);
        if (!c.saveAs.isEmpty()) {
            EXPECT_EQ(shownFor(readAll(c.saveAs)).text("accountNumber"), "ABCD");
        }
        // A window that stayed open must still be active with its edit intact; it is then closed
        // with Discard so the next case starts with an empty MDI area.
        if (!c.closes) {
            EXPECT_EQ(main->activeConfigurator(), static_cast<ConfiguratorInterface *>(window));
            EXPECT_EQ(account(window)->text(), "ABCD");
            EXPECT_TRUE(window->isModified());
            ui.buttonAnswers << RecordingModalUi::Discard;
            ASSERT_TRUE(closeWindow());
        }
    }
}

TEST_F(DocumentTest, NothingIsAskedWhenNothingChanged)
{
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_TRUE(closeWindow());

    LarkWindow *window = openWindow();
    const QString original = account(window)->text();
    account(window)->setText("ABCD");
    account(window)->setText(original);
    EXPECT_TRUE(closeWindow());

    window = openWindow();
    account(window)->setText("ABCD");
    ui.fileAnswers << files.filePath("kept.ncfg");
    main->saveFileAs();
    // A second openWindow replaces the saved window; since it was just saved, no question may come
    // of it.
    ASSERT_NE(openWindow(), nullptr) << "another model chosen";
    const QString other = storedAccount("0FF0", "other.ncfg");
    ui.fileAnswers << other;
    main->openFile();
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(questions().isEmpty()) << ui.messages().join('|').toStdString();
}

TEST_F(DocumentTest, ChoosingAModelOpeningAFileOrLeavingAsksFirst)
{
    const QString other = storedAccount("0FF0", "other.ncfg");
    LarkWindow *window = openWindow();
    account(window)->setText("ABCD");

    // Another model: Cancel keeps the window, its edit and its Devices tick.
    ui.buttonAnswers << RecordingModalUi::Cancel;
    // With Cancel the model is not switched and openWindow yields no window.
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_EQ(main->activeConfigurator(), static_cast<ConfiguratorInterface *>(window));
    EXPECT_EQ(account(window)->text(), "ABCD");
    EXPECT_TRUE(main->deviceAction(Model::Lark)->isChecked());
    // The open model's Devices item is ticked but cannot be chosen again while its window is open.
    EXPECT_FALSE(main->deviceAction(Model::Lark)->isEnabled());

    // A file over it: Cancel shows nothing of the file, Discard shows it.
    ui.buttonAnswers << RecordingModalUi::Cancel;
    ui.fileAnswers << other;
    main->openFile();
    EXPECT_EQ(account(window)->text(), "ABCD");
    ui.buttonAnswers << RecordingModalUi::Discard;
    ui.fileAnswers << other;
    main->openFile();
    EXPECT_EQ(account(window)->text(), "0FF0");
    EXPECT_FALSE(window->isModified()) << "what was opened is what is shown";

    // Leaving the program.
    account(window)->setText("ABCD");
    ui.buttonAnswers << RecordingModalUi::Cancel;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->activeConfigurator(), static_cast<ConfiguratorInterface *>(window));
    ui.buttonAnswers << RecordingModalUi::Discard;
    EXPECT_TRUE(main->close());

    // Five questions in all: one per Cancel or Discard answer queued above, for the model change,
    // the two file opens and the two closes.
    EXPECT_EQ(questions(), QStringList(5, kUntitledQuestion));
}

TEST_F(DocumentTest, AConfigurationReadFromTheDeviceHasNothingUnsaved)
{
    LarkWindow *window = openWindow();
    account(window)->setText("ABCD");
    settle();
    ASSERT_TRUE(main->isWindowModified());

    ConfigValue onDevice = larkLayout().defaults();
    onDevice.setField("accountNumber", QStringLiteral("12EF"));
    // Builds the bytes the device would send: the encoded image packed into the model's frame with
    // the installed key for the model.
    const QByteArray frame = ImageFrame::pack(ExchangeProfile::forModel(Model::Lark).frame,
                                              ImageKeys::installed().keyFor(Model::Lark),
                                              larkLayout().encode(onDevice).image);
    // The frame follows the token text on the serial line, as one notification.
    main->serialNotification("\r\nCFGDATASEND" + frame);
    ASSERT_TRUE(ui.messages().contains("Configuration was received")) << ui.messages().join('|').toStdString();
    settle();
    EXPECT_EQ(account(window)->text(), "12EF");
    // A configuration taken from the device counts as what is shown, so nothing is unsaved and
    // closing asks nothing.
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_TRUE(closeWindow());
    EXPECT_TRUE(questions().isEmpty());
}

TEST_F(DocumentTest, RecentFilesKeepTheLastEightMostRecentFirst)
{
    LarkWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(main->recentFilesMenu()->isEnabled()) << "nothing yet";
    QStringList saved;
    // Ten saves, each new path prepended, so saved ends up newest first (site9 down to site0) and
    // only saved.mid(0, 8), site9 to site2, should be kept.
    for (int i = 0; i < 10; ++i) {
        saved.prepend(files.filePath(QStringLiteral("site%1.ncfg").arg(i)));
        ui.fileAnswers << saved.first();
        main->saveFileAs();
    }
    EXPECT_TRUE(main->recentFilesMenu()->isEnabled());
    EXPECT_EQ(recentEntries(), saved.mid(0, 8));
    // Entries are numbered with accelerators starting at "&1 ".
    EXPECT_TRUE(main->recentFilesMenu()->actions().first()->text().startsWith("&1 "));
    // The same list is stored in the user-scope settings.
    EXPECT_EQ(aviary::test::IsolatedSettings::value(QSettings::UserScope, setting::RecentFiles).toStringList(),
              saved.mid(0, 8));

    // Opened, it comes first again, once.
    const QString opened = storedAccount("0FF0", "site3.ncfg");
    ui.fileAnswers << opened;
    main->openFile();
    QStringList expected = saved.mid(0, 8);
    expected.removeAll(opened);
    expected.prepend(opened);
    EXPECT_EQ(recentEntries(), expected);

    // An entry opens as "&Open" does.
    const QString older = storedAccount("0AB0", "site5.ncfg");
    // site5 is still among the eight kept; triggering its entry loads it like opening it.
    recentEntry(older)->trigger();
    EXPECT_EQ(account(window)->text(), "0AB0");
    EXPECT_EQ(recentEntries().first(), older);
    // saved.first() is site9.ncfg, the path given to the last Save As.
    EXPECT_EQ(main->currentFileName(), saved.first()) << "as \"&Open\", the name saved last stays";

    // One that is gone is dropped, with a word in the status bar.
    const QString gone = recentEntries().at(2);
    ASSERT_TRUE(QFile::remove(gone));
    recentEntry(gone)->trigger();
    EXPECT_FALSE(recentEntries().contains(gone));
    EXPECT_FALSE(RecentFiles::list().contains(gone));
    EXPECT_EQ(recentEntries().size(), 7);
    EXPECT_TRUE(main->statusText(0).contains(QDir::toNativeSeparators(gone))) << main->statusText(0).toStdString();
    // The missing file loads nothing, so the window keeps what site5 showed.
    EXPECT_EQ(account(window)->text(), "0AB0");
}

} // namespace

// Where the installer drags the edge between the page tree and the pages,
// the next configurator opens with it; the tree is never narrower than its
// nodes' texts.
TEST_F(DocumentTest, ThePageTreeEdgeStaysWhereTheUserLeftIt)
{
    LarkWindow *window = openWindow();
    ASSERT_TRUE(window);
    // Waits so the splitter has its laid-out sizes before they are read.
    QTest::qWait(50);
    auto *splitter = window->findChild<QSplitter *>();
    ASSERT_TRUE(splitter);
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    const int first = splitter->sizes().at(0);
    // The tree's pane starts at least as wide as the widest text in its first column.
    EXPECT_GE(first, static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(0));

    // Handle 1 sits between the tree and the pages; QSplitter keeps handle 0 before the first
    // widget hidden.
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(60, 0));
    // A 60-pixel drag to the right; the check below asks only for more than 30, leaving room for
    // the splitter's own limits.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(60, 0));
    const int dragged = splitter->sizes().at(0);
    ASSERT_GT(dragged, first + 30);

    LarkWindow *again = openWindow(); // the Devices item closes the first one
    ASSERT_TRUE(again);
    QTest::qWait(50);
    // The new window's tree pane opens at the dragged width.
    EXPECT_EQ(again->findChild<QSplitter *>()->sizes().at(0), dragged);
}
