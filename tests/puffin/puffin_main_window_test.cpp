// Devices → "Puffin" in the real main window: the menu item, the window it
// opens, and closing it again.
#include "ConfiguratorRegistry.h"
#include "IsolatedSettings.h"
#include "RecordingModalUi.h"
#include "MainWindow.h"
#include "PuffinWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

using namespace aviary;
using aviary::test::IsolatedSettings;
using aviary::test::RecordingModalUi;

namespace {

TEST(PuffinMainWindow, DevicesMenuOpensAndClosesTheWindow)
{
    // Set before the main window is built, so it sees the value.
    qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
    IsolatedSettings settings;
    RecordingModalUi ui;
    // Registered before the main window exists so deviceAction finds a Puffin item; removed at the
    // end so later tests do not see it.
    registerPuffin();
    auto main = std::make_unique<MainWindow>();
    main->show();

    QAction *item = main->deviceAction(Model::Puffin);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Puffin");
    EXPECT_TRUE(item->isVisible());
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // Flushes deferred deletions so the MDI area's current subwindow is settled before it is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
    ASSERT_NE(sub, nullptr);
    auto *window = qobject_cast<PuffinWindow *>(sub->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(main->activeConfigurator(), static_cast<ConfiguratorInterface *>(window));
    EXPECT_EQ(window->windowTitle(), "Puffin configuration");
    EXPECT_TRUE(item->isChecked());
    // While the window is open its menu item is checked and disabled, so a second one cannot be
    // opened.
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(ui.calls.isEmpty()) << "no default configuration to report on";

    sub->close();
    // The subwindow only goes away once deferred deletions run; after that the main window holds
    // no active configurator and the item is usable again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->activeConfigurator(), nullptr);
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(item->isEnabled());

    // The main window goes before its registry entry is removed.
    main.reset();
    ConfiguratorRegistry::remove(Model::Puffin);
}

} // namespace
