// File → "Compare with File…" and "Compare with Device": the active
// configurator lists what differs; the window keeps what it shows.
#include "AtomicFile.h"
#include "ConfigFile.h"
#include "ModalUi.h"
#include "ProgramText.h"
#include "MainWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace aviary {

namespace {
const ProgramText kCompareWithFileCaption("CompareWithFileCaption", "Compare with File");
const ProgramText kConfigFilter("ConfigurationFilesFilter", "Configuration files (*.ncfg)");
} // namespace

void MainWindow::buildCompareActions(QMenu *file)
{
    compareWithFileAction_ = new QAction(QStringLiteral("Compare with File…"), this);
    compareWithFileAction_->setObjectName(QStringLiteral("CompareWithFile1"));
    compareWithFileAction_->setStatusTip(QStringLiteral("List the fields a configuration file holds otherwise"));
    connect(compareWithFileAction_, &QAction::triggered, this, &MainWindow::compareWithFile);

    compareWithDeviceAction_ = new QAction(QStringLiteral("Compare with Device"), this);
    compareWithDeviceAction_->setObjectName(QStringLiteral("CompareWithDevice1"));
    compareWithDeviceAction_->setStatusTip(QStringLiteral("Read the device and list the fields it holds otherwise"));
    connect(compareWithDeviceAction_, &QAction::triggered, this, &MainWindow::compareWithDevice);

    file->addAction(compareWithFileAction_);
    file->addAction(compareWithDeviceAction_);
}

void MainWindow::compareWithFile()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (!c || !c->offers(ConfiguratorInterface::Operation::Compare))
        return;
    const QString name =
        modalUi().openFileName(this, kCompareWithFileCaption, fileDialogFolder(), kConfigFilter);
    if (name.isEmpty())
        return;
    QByteArray data;
    QString error;
    if (!readFileWithin(name, ConfigFile::kMaxReadBytes, &data, &error)) {
        modalUi().message(this, QString(), error, ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    // The configurator may have closed while the dialog was open.
    if (ConfiguratorInterface *still = activeConfigurator(); still == c)
        c->compareWithFile(data, name);
}

void MainWindow::compareWithDevice()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::Compare))
        startRead(ConfiguratorInterface::ReadTarget::Comparison);
}

} // namespace aviary
