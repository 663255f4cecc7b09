/*
 * Provides an editable combo box listing the serial ports Qt's serial-port module reports,
 * followed by network ports, with each item showing a readable label and holding the bare port
 * name as its data. While the box is visible, a timer calls refresh every second
 * (setRefreshIntervalMs changes this), and refresh re-lists the ports unless the drop-down is
 * open. listPorts rebuilds only when something changed and keeps the user's choice or typed text.
 * portName turns the shown text back into a port name; showPort does the reverse.
 */
#include "PortComboBox.h"

#include "ProgramText.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QTimer>

namespace aviary {

namespace {
// Separates the port name from its details in a label; portName cuts typed text at it.
const QString kSeparator = QStringLiteral(" \u2014 ");
const ProgramText kSerialNumber("PortSerialNumber", "serial %1");

QList<PortListing> systemPorts()
{
    QList<PortListing> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(PortListing::fromInfo(info));
    return ports;
}

// Zero-padded four-digit lowercase hex, so 0x403 gives "0403".
QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}
} // namespace

// With name ttyUSB0, description "UART", manufacturer "Maker", ids 0x0403:0x6001 and serial "A1",
// gives "ttyUSB0 — UART (Maker, USB 0403:6001, serial A1)". The USB part needs both ids, and with
// no description and no details the result is the port name alone.
QString PortListing::label() const
{
    QStringList details;
    if (!manufacturer.isEmpty())
        details << manufacturer;
    if (vendorId && productId)
        details << QStringLiteral("USB %1:%2").arg(hex4(*vendorId), hex4(*productId));
    if (!serialNumber.isEmpty())
        details << kSerialNumber.arg(serialNumber);

    QStringList about;
    if (!description.isEmpty())
        about << description;
    if (!details.isEmpty())
        about << QLatin1Char('(') + details.join(QStringLiteral(", ")) + QLatin1Char(')');
    return about.isEmpty() ? portName : portName + kSeparator + about.join(QLatin1Char(' '));
}

PortListing PortListing::fromInfo(const QSerialPortInfo &info)
{
    // The ids stay empty unless Qt reports them, which keeps the USB part out of the label.
    PortListing port{info.portName(), info.description(), info.manufacturer(), {}, {}, info.serialNumber()};
    if (info.hasVendorIdentifier())
        port.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        port.productId = info.productIdentifier();
    return port;
}

// The port source defaults to systemPorts, and the timer is a child of the box. It only starts
// when the box is shown, and NoInsert keeps typed text from becoming an item.
PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
    , source_(systemPorts)
    , refreshTimer_(new QTimer(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    refreshTimer_->setInterval(1000);
    connect(refreshTimer_, &QTimer::timeout, this, &PortComboBox::refresh);
}

void PortComboBox::setRefreshIntervalMs(int ms)
{
    refreshTimer_->setInterval(ms);
}

void PortComboBox::listPorts()
{
    const QList<PortListing> ports = source_();
    // An unchanged list is left alone, so a refresh never disturbs typing.
    if (ports == listed_ && networkPorts_ == listedNetworkPorts_ && count() == ports.size() + networkPorts_.size())
        return;
    const QString text = currentText();
    // The item's port name is kept only if the shown text is still that item's label; edited text
    // is matched by text instead.
    const QString chosen = currentIndex() >= 0 && text == itemText(currentIndex()) ? itemData(currentIndex()).toString()
                                                                                   : QString();
    // Signals are blocked, so clearing and refilling emit no index or text changes.
    const QSignalBlocker block(this);
    clear();
    for (const PortListing &port : ports)
        addItem(port.label(), port.portName);
    for (const QString &port : networkPorts_)
        addItem(port, port);
    listed_ = ports;
    listedNetworkPorts_ = networkPorts_;
    // If the earlier choice is gone, the index is -1 and the user's text is put back.
    const int index = chosen.isEmpty() ? findText(text) : findData(chosen);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(text);
}

void PortComboBox::refresh()
{
    // Not under the user's hand: the open list is refilled when it drops down.
    if (!view()->isVisible())
        listPorts();
}

// If the trimmed text is an item's label, its data is returned. Otherwise typed text like "COM3 —
// USB Serial" is cut to "COM3", and anything else is returned as typed.
QString PortComboBox::portName() const
{
    const QString text = currentText().trimmed();
    const int index = findText(text);
    if (index >= 0)
        return itemData(index).toString();
    const int sep = text.indexOf(kSeparator);
    return sep >= 0 ? text.left(sep).trimmed() : text;
}

// Looks the name up by item data; a name not listed is shown as edit text with no item selected.
void PortComboBox::showPort(const QString &name)
{
    const int index = findData(name);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(name);
}

// Emitted before the list opens, so a connected slot can refill it first.
void PortComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

// The timer runs only while the box is visible; hideEvent stops it.
void PortComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    refreshTimer_->start();
}

void PortComboBox::hideEvent(QHideEvent *event)
{
    refreshTimer_->stop();
    QComboBox::hideEvent(event);
}

} // namespace aviary
