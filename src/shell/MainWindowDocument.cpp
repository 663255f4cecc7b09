// The configuration file behind the active configurator: its name and the
// unsaved mark in the captions, the question before unsaved edits are lost
// (closing the window, choosing another model, opening a file over it,
// leaving the program), and File → "Recent Files".
#include "ModalUi.h"
#include "ProgramText.h"
#include "RecentFiles.h"
#include "MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

namespace aviary {

namespace {

constexpr int kStatusNoteMs = 10000;

const ProgramText kUntitled("Untitled", "untitled");
const ProgramText kSaveChanges("SaveChanges", "Save changes to %1?");
const ProgramText kRecentFileGone("RecentFileGone", "%1 no longer exists; it is removed from Recent Files");

bool savesFiles(ConfiguratorInterface *c)
{
    return c && c->offers(ConfiguratorInterface::Operation::StoreToFileBuffer);
}

} // namespace

QString MainWindow::documentName() const
{
    if (currentFileName_ == QLatin1String("1"))
        return kUntitled;
    return QFileInfo(currentFileName_).fileName();
}

bool MainWindow::confirmUnsavedChanges(QMdiSubWindow *window)
{
    ConfiguratorInterface *c = configuratorOf(window);
    if (!savesFiles(c) || !c->isModified())
        return true;
    // The save goes through the active configurator.
    if (mdiArea()->currentSubWindow() != window)
        mdiArea()->setActiveSubWindow(window);
    const int answer = modalUi().message(this, QString(), kSaveChanges.arg(documentName()),
                                         ModalUi::Icon::Question, ModalUi::Save | ModalUi::Discard | ModalUi::Cancel);
    if (answer == ModalUi::Discard)
        return true;
    if (answer == ModalUi::Save)
        return saveConfiguration(false);
    return false;
}

bool MainWindow::confirmClosingConfigurators()
{
    const auto windows = mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (!confirmUnsavedChanges(*it))
            return false;
    return true;
}

void MainWindow::updateDocumentTitle()
{
    QMdiSubWindow *sub = mdiArea()->currentSubWindow();
    ConfiguratorInterface *c = configuratorOf(sub);
    QWidget *content = sub ? sub->widget() : nullptr;
    if (!savesFiles(c) || !content) {
        setWindowModified(false);
        return;
    }
    const QString name = documentName();
    const bool modified = content->isWindowModified();
    c->showDocumentName(name);
    // The frame's title follows its window's caption; the main window shows
    // it beside its own while the configurator fills the workspace.
    sub->setWindowTitle(QStringLiteral("%1 - %2[*]").arg(content->windowTitle(), name));
    sub->setWindowModified(modified);
    if (windowTitle().contains(QLatin1String("[*]")))
        setWindowModified(modified);
}

void MainWindow::buildRecentFilesMenu(QMenu *fileMenu)
{
    recentFilesMenu_ = fileMenu->addMenu(QStringLiteral("Recent Files")); // translated with the window
    recentFilesMenu_->setObjectName(QStringLiteral("RecentFiles1"));
    // Another instance of the program may have changed the list meanwhile.
    connect(recentFilesMenu_, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentFilesMenu);
    rebuildRecentFilesMenu();
}

void MainWindow::rebuildRecentFilesMenu()
{
    // Later, not now: this may run inside the triggered signal of an entry.
    for (QAction *old : recentFilesMenu_->actions()) {
        recentFilesMenu_->removeAction(old);
        old->deleteLater();
    }
    const QStringList files = RecentFiles::list();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *entry = recentFilesMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    recentFilesMenu_->setEnabled(!files.isEmpty());
}

void MainWindow::openRecentFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        RecentFiles::remove(path);
        rebuildRecentFilesMenu();
        statusBar()->showMessage(kRecentFileGone.arg(QDir::toNativeSeparators(path)), kStatusNoteMs);
        return;
    }
    openConfigurationFile(path);
}

} // namespace aviary
