/*
 * Builds a non-modal progress dialog with a caption and a bar that runs from 0 to 100 and starts
 * at 0. advance moves the bar by the given amount but never sets it past its maximum.
 */
#include "TForm1.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace aviary {

TForm1::TForm1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Progress"));
    // Non-modal, so the other windows keep working while the dialog is shown.
    setModal(false);
    setWindowModality(Qt::NonModal);

    Label1 = new QLabel(QStringLiteral("Configuratin sending...."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMinimumSize(345, 25);
    ProgressBar1->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    resize(370, 116);
}

void TForm1::advance(int value)
{
    // The bar keeps counting past its range while hidden; clamp only what is shown.
    const int next = ProgressBar1->value() + value;
    // Example: with the bar at 98 of 100, advance(5) computes 103 and sets 100.
    ProgressBar1->setValue(std::min(next, ProgressBar1->maximum()));
}

} // namespace aviary
