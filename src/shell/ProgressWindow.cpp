/*
 * Builds the non-modal progress dialog with a caption over a bar that runs from 0 to 100 and
 * starts at 0. advance adds to the bar's position but never sets it past the bar's maximum.
 */
#include "ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace aviary {

ProgressWindow::ProgressWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);
    setWindowModality(Qt::NonModal);

    caption_ = new QLabel(QStringLiteral("Configuratin sending...."), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setMinimumSize(345, 25);
    bar_->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(bar_);
    resize(370, 116);
}

void ProgressWindow::advance(int value)
{
    // The bar keeps counting past its range while hidden; clamp only what is shown.
    const int next = bar_->value() + value;
    // Example: with the bar at 95 of 100, advance(10) computes 105 and sets 100.
    bar_->setValue(std::min(next, bar_->maximum()));
}

} // namespace aviary
