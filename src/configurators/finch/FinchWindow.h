#pragma once
// The Finch configurator, shown as Wren: an Ethernet communicator wired to
// an alarm panel, with a custom MAC address, a PGM output, two inputs and
// five module events. Three pages; the controls carry the object names the
// layout uses. Its write waits for the device's answer on the write thread.
#include "ConfiguratorWindow.h"
#include "FormControls.h"

namespace aviary {

class FinchWindow : public ConfiguratorWindow
{
    Q_OBJECT
public:
    explicit FinchWindow(QWidget *parent = nullptr);

    // The data protocol choice: what it forces, enables and disables.
    void applyProtocolChoice();
    // "Use Custom MAC": the MAC boxes enabled, each showing the byte that
    // will be stored (00 where it was emptied), or disabled and emptied.
    void applyCustomMacChoice();

    // The six bytes after "MACSEND": the module's own MAC address in Edit19.
    void macReceived(const QByteArray &mac) override;

protected:
    // The second hardware version shares the window without the controls
    // its image lacks.
    FinchWindow(const ConfiguratorTraits &traits, const Layout &layout, bool secondVersion, QWidget *parent);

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
    bool secondVersion_ = false;
};

// Finchv2: reads and shows a configuration; it cannot build one from its
// controls, so Write Device and Save are not offered while it is active.
class Finchv2Window : public FinchWindow
{
    Q_OBJECT
public:
    explicit Finchv2Window(QWidget *parent = nullptr);

    bool offers(Operation op) const override;
    QString unavailableReason(Operation op) const override;
};

// "00:1B:2C:3D:4E:5F" for six bytes.
QString macText(const QByteArray &mac);

// Add Wren and Finchv2 to the Devices menu (called at start-up).
void registerFinch();
void registerFinchv2();

} // namespace aviary
