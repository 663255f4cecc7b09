/*
 * Builds the about dialog: a sunken panel of named labels stacked above a centred OK button that
 * accepts the dialog.
 */
#include "AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace aviary {

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    // Each label is parented to the panel and given an object name, so it can be found by that
    // name.
    auto label = [panel](const char *name, const QString &text) {
        auto *l = new QLabel(text, panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    programIcon_ = label("ProgramIcon", QString());
    programIcon_->setFixedSize(191, 68);
    programIcon_->setVisible(false);
    productName_ = label("ProductName", QStringLiteral("Product Name: Configuration"));
    version_ = label("Version", QStringLiteral("Version: 110509"));
    copyright_ = label("Copyright", QString());
    copyright_->setVisible(false);
    comments_ = label("Comments", QStringLiteral("Comments: Hardware Configuration program"));
    comments_->setWordWrap(true);

    auto *panelLayout = new QVBoxLayout(panel);
    for (QLabel *l : {programIcon_, productName_, version_, copyright_, comments_})
        panelLayout->addWidget(l);
    // The stretch keeps the labels at the top when the dialog is taller than they need.
    panelLayout->addStretch();

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    // The default button, so pressing Enter accepts the dialog.
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(okButton_, 0, Qt::AlignHCenter);
    resize(298, 209);
}

} // namespace aviary
