#pragma once
// The Finch configurator, shown as Wren: an Ethernet communicator wired to
// an alarm panel, with a custom MAC address, a PGM output, two inputs and
// five module events. Three pages; the controls carry the object names the
// layout uses. Its write waits for the device's answer on the write thread.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

namespace aviary {

class TFinch_cfg : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit TFinch_cfg(QWidget *parent = nullptr);

    // The data protocol choice: what it forces, enables and disables.
    void ComboBox1Click();
    // "Use Custom MAC": the MAC boxes enabled, or disabled and emptied.
    void CheckBox3Click();

    // The six bytes after "MACSEND": the module's own MAC address in Edit19.
    void macReceived(const QByteArray &mac) override;

protected:
    void afterShowValue() override;
    std::optional<ThreadedWrite> threadedWrite(const QByteArray &plainImage) override;
    QString unknownCodeText(const FieldDescriptor &field, int code) const override;

private:
    void buildSystemPage();
    void buildEthernetPage();
    void buildEventsPage();
    QString nextGroupName();
    QGroupBox *innerGroup(const QString &title, QWidget *parent);

    FormControls controls_;
    int nextGroup_ = 0;
};

// "00:1B:2C:3D:4E:5F" for six bytes.
QString macText(const QByteArray &mac);

// Adds Wren to the Devices menu (called at start-up).
void registerFinch();

} // namespace aviary
