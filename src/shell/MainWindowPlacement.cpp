// The main window's size and place, the log pane's share of it, and the hint
// in the empty area.
#include "LogPane.h"
#include "Settings.h"
#include "MainWindow.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

namespace aviary {

namespace {
// The log pane's height before the user moves the splitter.
constexpr int kLogPaneHeight = 111;
} // namespace

QRect firstStartGeometry(const QRect &available)
{
    // Never smaller than the window the program used to have, unless the
    // screen itself is smaller.
    const QSize least = QSize(800, 600).boundedTo(available.size());
    QSize size(int(available.width() * kFirstStartWidthShare), int(available.height() * kFirstStartHeightShare));
    size = size.expandedTo(least);
    QRect geometry(QPoint(), size);
    geometry.moveCenter(available.center());
    return geometry;
}

void MainWindow::placeWindow()
{
    const QByteArray geometry = ReadSettingBytes(setting::WindowGeometry);
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        setGeometry(firstStartGeometry(screen ? screen->availableGeometry() : QRect(0, 0, 800, 600)));
    }
    const QByteArray split = ReadSettingBytes(setting::LogSplitter);
    if (split.isEmpty() || !splitter_->restoreState(split))
        splitter_->setSizes({std::max(height() - kLogPaneHeight, 1), kLogPaneHeight});
}

void MainWindow::storePlacement()
{
    WriteSettingBytes(setting::WindowGeometry, saveGeometry());
    WriteSettingBytes(setting::LogSplitter, splitter_->saveState());
}

void MainWindow::buildStartHint()
{
    startHint_ = new QLabel(QStringLiteral("Choose your device under Devices, then Read Device"), mdiArea_->viewport());
    startHint_->setObjectName(QStringLiteral("StartHint"));
    startHint_->setAlignment(Qt::AlignCenter);
    startHint_->setWordWrap(true);
    startHint_->setForegroundRole(QPalette::BrightText);
    QFont font = startHint_->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    startHint_->setFont(font);
    // Kept over the whole empty area as it changes size, and shown while
    // no configurator is open.
    mdiArea_->viewport()->installEventFilter(this);
    updateStartHint();
}

void MainWindow::updateStartHint()
{
    if (!startHint_)
        return;
    startHint_->setGeometry(mdiArea_->viewport()->rect().adjusted(24, 24, -24, -24));
    startHint_->setVisible(mdiArea_->subWindowList().isEmpty());
}

void MainWindow::followEmptyArea(QObject *watched, QEvent *event)
{
    if (!startHint_ || watched != startHint_->parent())
        return;
    const QEvent::Type type = event->type();
    // Queued: a window being added or removed is in the area's list only
    // once the event has been handled.
    if (type == QEvent::Resize || type == QEvent::ChildAdded || type == QEvent::ChildRemoved)
        QMetaObject::invokeMethod(this, &MainWindow::updateStartHint, Qt::QueuedConnection);
}

} // namespace aviary
