#pragma once
// The progress window shown (never modally) while a configuration is sent.
// Configurators set the bar's range and position 0 before they show it;
// SendBytes and CfgThread::AdvanceProgressSync advance it.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace aviary {

class ProgressWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    // Adds value to the bar's position (UI thread only).
    void advance(int value);

    QLabel *caption() const { return caption_; }
    QProgressBar *bar() const { return bar_; }

private:
    QLabel *caption_ = nullptr;
    QProgressBar *bar_ = nullptr;
};

} // namespace aviary
