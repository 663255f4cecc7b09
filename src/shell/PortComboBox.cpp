#include "PortComboBox.h"

#include <QLineEdit>
#include <QSerialPortInfo>

namespace aviary {

namespace {
const QString kSeparator = QStringLiteral(" \u2014 ");
}

PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
}

void PortComboBox::listPorts()
{
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        const QString label = info.description().isEmpty() ? info.portName() : info.portName() + kSeparator + info.description();
        addItem(label, info.portName());
    }
    const int index = findText(text);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(text);
}

QString PortComboBox::portName() const
{
    const QString text = currentText().trimmed();
    const int index = findText(text);
    if (index >= 0)
        return itemData(index).toString();
    const int sep = text.indexOf(kSeparator);
    return sep >= 0 ? text.left(sep).trimmed() : text;
}

void PortComboBox::showPort(const QString &name)
{
    const int index = findData(name);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(name);
}

void PortComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

} // namespace aviary
