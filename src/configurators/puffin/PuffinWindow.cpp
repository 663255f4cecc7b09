/*
 * Builds the Puffin's firmware-only window on ConfiguratorWindow and registers it. The constructor
 * moves the firmware tab's progress label and bar into a red reset-reminder panel, puts that panel
 * at the top of the tab and hides it. updateFirmware shows the panel once the base class has armed
 * an update, and firmwareEnded hides it again whatever the reason.
 */
#include "PuffinWindow.h"

#include "ConfiguratorRegistry.h"
#include "FirmwareSender.h"
#include "ConfigExchange.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

namespace aviary {

namespace {

ConfiguratorTraits puffinTraits()
{
    ConfiguratorTraits t;
    t.model = Model::Puffin;
    t.formName = QStringLiteral("Puffin_cfg");
    t.caption = QStringLiteral("Puffin configuration");
    t.configurationTab = false;
    return t;
}

// The Puffin has no configuration image.
const Layout &noImage()
{
    // A function-local static, so the layout handed to the base constructor is built once and
    // lives as long as every window that refers to it.
    static const Layout layout(Model::Puffin, 0, false, {}, {});
    return layout;
}

} // namespace

PuffinWindow::PuffinWindow(QWidget *parent) : ConfiguratorWindow(puffinTraits(), noImage(), parent)
{
    QWidget *tab = firmwareTab();
    auto *label1 = tab->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *progressBar1 = tab->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));

    // The panel holds the reminder above the tab's progress label and bar.
    resetReminder_ = new QFrame(tab);
    resetReminder_->setObjectName(QStringLiteral("Panel1"));
    resetReminder_->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(resetReminder_);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(12);

    resetReminderText_ = new QLabel(QStringLiteral("Press Reset Button before and after Firmware Update"), resetReminder_);
    resetReminderText_->setObjectName(QStringLiteral("Label47"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(23);
    resetReminderText_->setFont(font);
    QPalette palette = resetReminderText_->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    resetReminderText_->setPalette(palette);
    resetReminderText_->setWordWrap(true);
    panelLayout->addWidget(resetReminderText_);
    panelLayout->addSpacing(8);
    // Added to the panel's layout, the label and bar are reparented to the panel and hide and show
    // with it; if either is missing, both stay where the base tab put them.
    if (label1 && progressBar1) {
        panelLayout->addWidget(label1);
        panelLayout->addWidget(progressBar1);
    }
    // The panel is placed only in a vertical tab layout; otherwise it is left a hidden child of
    // the tab.
    if (auto *tabLayout = qobject_cast<QVBoxLayout *>(tab->layout()))
        tabLayout->insertWidget(0, resetReminder_);
    resetReminder_->hide(); // until an update is armed

    finishSetUp();
}

void PuffinWindow::updateFirmware()
{
    ConfiguratorWindow::updateFirmware();
    // Checked after the base call, so when that call did not arm an update the panel stays hidden.
    if (exchange().firmware().armed())
        resetReminder_->show();
}

void PuffinWindow::firmwareEnded(FirmwareEnd reason)
{
    ConfiguratorWindow::firmwareEnded(reason);
    resetReminder_->hide();
}

void registerPuffin()
{
    // The factory makes a parentless window each time the Devices menu entry is used.
    ConfiguratorRegistry::add({Model::Puffin, [] { return static_cast<QWidget *>(new PuffinWindow); }, {}});
}

} // namespace aviary
