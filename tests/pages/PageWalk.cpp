/*
 * Drives the real main window through every page a user can reach and hands each to a visitor:
 * first the empty start window, then each Devices menu item's window with every node of its page
 * tree chosen in turn, and for an Osprey window its zone dialog. settle() runs after every show or
 * choice, so sizes and layouts are final before the visitor sees the page.
 */
#include "PageWalk.h"

#include "ConfiguratorRegistry.h"
#include "ConfiguratorWindow.h"
#include "PageTree.h"
#include "MainWindow.h"
#include "OspreyZoneDialog.h"
#include "OspreyWindow.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace aviary {
void registerLark();
void registerFinch();
void registerFinchv2();
void registerPuffin();
void registerPlover();
void registerHeron3();
void registerOsprey();
} // namespace aviary

namespace aviary::test {

// Calls each model's registration once, in this fixed order.
void registerEveryModel()
{
    for (void (*add)() : {registerLark, registerFinch, registerFinchv2, registerPuffin, registerPlover, registerHeron3,
                          registerOsprey})
        add();
}

void useDataBesideTheTests() { qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR); }

void settle()
{
    // Layout requests post further ones as sizes propagate up and down.
    for (int i = 0; i < 4; ++i) {
        // Posted events, layout requests among them, are delivered first and then window system
        // events; four rounds give sizes time to pass both up and down.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void walkPages(MainWindow &main, const std::function<void(const ShownPage &)> &visit)
{
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        qWarning("the main window was not shown");
    settle();
    // What the program shows before any model is chosen.
    visit({QStringLiteral("Aviary"), QStringLiteral("start"), main.centralWidget(), &main});
    int count = 0;
    const DeviceMenuItem *items = deviceMenuItems(&count);
    for (int i = 0; i < count; ++i) {
        const QString model = QString::fromLatin1(items[i].caption);
        QWidget *window = main.openConfigurator(items[i].model);
        // A model whose window does not open is skipped without a visit.
        if (!window)
            continue;
        settle();
        auto *configurator = dynamic_cast<ConfiguratorWindow *>(window);
        auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        // A window that is not a ConfiguratorWindow, or has no "TreeView1" tree, is visited once
        // as a whole under its window title.
        if (!configurator || !tree) {
            visit({model, window->windowTitle(), window, &main});
            continue;
        }
        // The iterator reaches nested nodes too; a node whose choice leaves no page visible gets
        // no visit.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->setCurrentItem(*it);
            settle();
            if (QWidget *page = configurator->pageTree().visiblePage())
                visit({model, (*it)->text(0), page, &main});
        }
        if (auto *osprey = qobject_cast<OspreyWindow *>(window)) {
            osprey->openZoneDialog();
            OspreyZoneDialog *zones = osprey->zoneDialog();
            if (!QTest::qWaitForWindowExposed(zones))
                qWarning("the zone dialog was not shown");
            settle();
            // The dialog is its own window, so it serves as both page and picture.
            visit({model, zones->windowTitle(), zones, zones});
            zones->close();
        }
    }
    main.closeAllConfigurators();
    settle();
}

} // namespace aviary::test
