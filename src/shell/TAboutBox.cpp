#include "TAboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace aviary {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    // Each label is a child of the panel and carries an object name, so it can be found by that
    // name.
    auto label = [panel](const char *name, const QString &text) {
        auto *l = new QLabel(text, panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    ProgramIcon = label("ProgramIcon", QString());
    ProgramIcon->setFixedSize(191, 68);
    ProgramIcon->setVisible(false);
    ProductName = label("ProductName", QStringLiteral("Product Name: Configuration"));
    Version = label("Version", QStringLiteral("Version: 110509"));
    Copyright = label("Copyright", QString());
    Copyright->setVisible(false);
    Comments = label("Comments", QStringLiteral("Comments: Hardware Configuration program"));
    Comments->setWordWrap(true);

    auto *panelLayout = new QVBoxLayout(panel);
    // The labels stack top to bottom in this order, hidden ones included, and the stretch keeps
    // them at the top when the dialog grows taller.
    for (QLabel *l : {ProgramIcon, ProductName, Version, Copyright, Comments})
        panelLayout->addWidget(l);
    panelLayout->addStretch();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // OK is both the default and the auto-default button, so Enter closes the box through accept.
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    resize(298, 209);
}

} // namespace aviary
