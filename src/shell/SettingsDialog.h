#pragma once
// The "Settings" dialog: the serial port, the language, verifying writes and
// the APN a new Stork configuration starts with. Its hidden "COM enable"
// box shows the main window's port switch; OK applies it to the port chosen.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace aviary {

class PortComboBox;
class MainWindow;

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(MainWindow &mainWindow, QWidget *parent = nullptr);

    PortComboBox *portBox() const { return portBox_; } // serial ports, network ports typed or remembered
    QComboBox *languageBox() const { return languageBox_; }
    QCheckBox *portSwitchBox() const { return portSwitchBox_; } // "COM enable", never shown
    QPushButton *okButton() const { return okButton_; }
    // "Verify after writing": each write is read back and compared; stored at once.
    QCheckBox *verifyAfterWritingBox() const { return verifyAfterWritingBox_; }
    // The APN of a new Stork configuration (the "Heron3 APN" setting), with
    // the line that says what it does; stored with "OK".
    QLabel *apnCaption() const { return apnCaption_; }
    QLineEdit *apnEdit() const { return apnEdit_; }
    QLabel *apnHint() const { return apnHint_; }

    // Lists the system's serial ports and the remembered network ports anew.
    void listPorts();

public slots:
    void onPortListOpening();
    // A language chosen in the list: stored, and every open window follows.
    void onLanguageChosen();
    // "OK": the port, the APN and the port switch applied, the dialog closed.
    void applyAndClose();
    // The stored settings shown each time the dialog opens.
    void showStoredSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    MainWindow &main_;
    QLabel *portCaption_ = nullptr;
    PortComboBox *portBox_ = nullptr;
    // Under the port box: a serial server on the network may be typed there too.
    QLabel *portHint_ = nullptr;
    QLabel *languageCaption_ = nullptr;
    QComboBox *languageBox_ = nullptr;
    QCheckBox *portSwitchBox_ = nullptr;
    QPushButton *okButton_ = nullptr;
    QCheckBox *verifyAfterWritingBox_ = nullptr;
    QLabel *apnCaption_ = nullptr;
    QLineEdit *apnEdit_ = nullptr;
    QLabel *apnHint_ = nullptr;
};

} // namespace aviary
