// The Wren and Finchv2 windows inside the main window: the Devices menu and
// the commands a Finchv2 cannot serve.
#include "FinchLayout.h"
#include "MainWindowTestFixture.h"
#include "TFinch_cfg.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

class Finchv2MainWindow : public MainWindowTestFixture<TFinchv2_cfg>
{
protected:
    Finchv2MainWindow() : MainWindowTestFixture(Model::Finchv2, finchv2Layout(), registerFinchv2) {}
};

TEST_F(Finchv2MainWindow, WriteAndSaveAreDisabledWithAToolTipWhileItIsActive)
{
    QAction *item = main->deviceAction(Model::Finchv2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    const QString usualTip = main->ToolButton13->toolTip();

    ASSERT_NE(openWindow(), nullptr);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->toolTip().contains("cannot write or save a Finchv2")) << a->objectName().toStdString();
    }
    EXPECT_TRUE(main->ReadDevice1->isEnabled());
    EXPECT_TRUE(main->Update1->isEnabled());
    // The end of a transfer thread gives back only what the window allows.
    main->setTransferCommandsEnabled(false);
    main->setTransferCommandsEnabled(true);
    EXPECT_FALSE(main->WriteDevice1->isEnabled());

    main->CloseAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(main->ToolButton13->toolTip(), usualTip);
}

} // namespace
