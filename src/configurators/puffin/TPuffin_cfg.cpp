/*
 * Gives the Puffin a window that only updates firmware, built on ConfiguratorWindow and added to
 * the registry. Its constructor wraps the firmware tab's progress label and bar in a hidden panel
 * with a red reset reminder at the top of the tab. UpdateFirmware reveals the panel once the base
 * class has armed an update, and firmwareEnded hides it after any end.
 */
#include "TPuffin_cfg.h"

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
    // Static inside the function, so the one layout the base class keeps a reference to is built
    // once and outlives each window.
    static const Layout layout(Model::Puffin, 0, false, {}, {});
    return layout;
}

} // namespace

TPuffin_cfg::TPuffin_cfg(QWidget *parent) : ConfiguratorWindow(puffinTraits(), noImage(), parent)
{
    QWidget *tab = firmwareTab();
    auto *label1 = tab->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *progressBar1 = tab->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));

    // The panel holds the reminder above the tab's progress label and bar.
    Panel1 = new QFrame(tab);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(12);

    Label47 = new QLabel(QStringLiteral("Press Reset Button before and after Firmware Update"), Panel1);
    Label47->setObjectName(QStringLiteral("Label47"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(23);
    Label47->setFont(font);
    QPalette palette = Label47->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    Label47->setPalette(palette);
    Label47->setWordWrap(true);
    panelLayout->addWidget(Label47);
    panelLayout->addSpacing(8);
    // Layout insertion reparents both widgets to Panel1, so they are hidden with it; when either
    // is not found, neither moves.
    if (label1 && progressBar1) {
        panelLayout->addWidget(label1);
        panelLayout->addWidget(progressBar1);
    }
    // Only a vertical tab layout receives the panel; with any other, it remains an unplaced hidden
    // child.
    if (auto *tabLayout = qobject_cast<QVBoxLayout *>(tab->layout()))
        tabLayout->insertWidget(0, Panel1);
    Panel1->hide(); // until an update is armed

    finishSetUp();
}

void TPuffin_cfg::UpdateFirmware()
{
    ConfiguratorWindow::UpdateFirmware();
    // The armed state is read after the base call, so the panel appears only if that call armed an
    // update.
    if (exchange().firmware().armed())
        Panel1->show();
}

void TPuffin_cfg::firmwareEnded(FirmwareEnd reason)
{
    ConfiguratorWindow::firmwareEnded(reason);
    Panel1->hide();
}

void registerPuffin()
{
    ConfiguratorRegistry::add({Model::Puffin, [] { return static_cast<QWidget *>(new TPuffin_cfg); }, {}});
}

} // namespace aviary
