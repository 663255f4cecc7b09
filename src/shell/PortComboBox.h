#pragma once
// The serial-port box of the settings dialog: lists the system's ports as
// "ttyUSB0 — description (manufacturer, USB vid:pid, serial …)", refreshes
// the list whenever it drops down and every second while it is shown (an
// adapter plugged in meanwhile appears), and accepts a typed device path
// such as /dev/pts/3 or a network port (tcp://HOST:PORT, rfc2217://HOST:PORT).
// The network ports used last follow the system's ports in the list.
#include <QComboBox>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QSerialPortInfo;
class QTimer;

namespace aviary {

// One port as the list shows it.
struct PortListing
{
    QString portName; // "ttyUSB0"
    QString description;
    QString manufacturer;
    std::optional<quint16> vendorId, productId;
    QString serialNumber;

    QString label() const;
    static PortListing fromInfo(const QSerialPortInfo &info);
    bool operator==(const PortListing &) const = default;
};

class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    using PortSource = std::function<QList<PortListing>()>;

    explicit PortComboBox(QWidget *parent = nullptr);

    // Refills the list from the port source when it has changed, keeping
    // the port chosen or the path typed.
    void listPorts();
    // The port that the current text names.
    QString portName() const;
    // Shows name, selecting its list entry when it has one.
    void showPort(const QString &name);

    // The network ports to offer after the system's, most recent first.
    void setNetworkPorts(const QStringList &ports) { networkPorts_ = ports; }

    // Where the ports come from (QSerialPortInfo unless a test says otherwise).
    void setPortSource(PortSource source) { source_ = std::move(source); }
    void setRefreshIntervalMs(int ms);

    void showPopup() override;

signals:
    void dropDown();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    PortSource source_;
    QList<PortListing> listed_;
    QStringList networkPorts_;
    QStringList listedNetworkPorts_;
    QTimer *refreshTimer_;
};

} // namespace aviary
