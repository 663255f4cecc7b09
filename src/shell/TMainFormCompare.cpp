// File → "Compare with File…" and "Compare with Device": the active
// configurator lists what differs; the window keeps what it shows.
#include "AtomicFile.h"
#include "ConfigFile.h"
#include "ModalUi.h"
#include "ProgramText.h"
#include "TMainForm.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace aviary {

namespace {
const ProgramText kCompareWithFileCaption("CompareWithFileCaption", "Compare with File");
const ProgramText kConfigFilter("ConfigurationFilesFilter", "Configuration files (*.ncfg)");
} // namespace

// Both actions are owned by the window and carry object names for the language files. They are
// appended in this order after whatever the File menu already holds when this runs, so the caller
// decides where they appear.
void TMainForm::buildCompareActions(QMenu *file)
{
    CompareWithFile1 = new QAction(QStringLiteral("Compare with File…"), this);
    CompareWithFile1->setObjectName(QStringLiteral("CompareWithFile1"));
    CompareWithFile1->setStatusTip(QStringLiteral("List the fields a configuration file holds otherwise"));
    connect(CompareWithFile1, &QAction::triggered, this, &TMainForm::CompareWithFile1Execute);

    CompareWithDevice1 = new QAction(QStringLiteral("Compare with Device"), this);
    CompareWithDevice1->setObjectName(QStringLiteral("CompareWithDevice1"));
    CompareWithDevice1->setStatusTip(QStringLiteral("Read the device and list the fields it holds otherwise"));
    connect(CompareWithDevice1, &QAction::triggered, this, &TMainForm::CompareWithDevice1Click);

    file->addAction(CompareWithFile1);
    file->addAction(CompareWithDevice1);
}

// Does nothing when no configurator is active or the active one does not offer comparison. A
// cancelled dialog, which returns an empty name, ends it as well.
void TMainForm::CompareWithFile1Execute()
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
    // The read is capped at ConfigFile::kMaxReadBytes. Any failure shows its error text in a box
    // and compares nothing.
    if (!readFileWithin(name, ConfigFile::kMaxReadBytes, &data, &error)) {
        modalUi().message(this, QString(), error, ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    // The configurator may have closed while the dialog was open.
    if (ConfiguratorInterface *still = activeConfigurator(); still == c)
        c->CompareWithFile(data, name);
}

// Guarded the same way as the file comparison. The device is read with the Comparison target, so
// the active window keeps the values it shows.
void TMainForm::CompareWithDevice1Click()
{
    ConfiguratorInterface *c = activeConfigurator();
    if (c && c->offers(ConfiguratorInterface::Operation::Compare))
        readDevice(ConfiguratorInterface::ReadTarget::Comparison);
}

} // namespace aviary
