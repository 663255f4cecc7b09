#pragma once
// The serial-port box of the settings dialog: lists the system's ports as
// "ttyUSB0 — description", refreshes the list whenever it drops down, and
// accepts a typed device path such as /dev/pts/3.
#include <QComboBox>

namespace aviary {

class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    // Refills the list from QSerialPortInfo, keeping the text shown.
    void listPorts();
    // The port that the current text names.
    QString portName() const;
    // Shows name, selecting its list entry when it has one.
    void showPort(const QString &name);

    void showPopup() override;

signals:
    void dropDown();
};

} // namespace aviary
