#pragma once
// The progress window shown (never modally) while a configuration is sent.
// Configurators set ProgressBar1's range and position 0 before they show it;
// SendBytes and CfgThread::AdvanceProgressSync advance it.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace aviary {

class TForm1 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // Adds value to the bar's position (UI thread only).
    void advance(int value);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
};

} // namespace aviary
