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
class TMainForm;

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    TForm2(TMainForm &mainForm, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    PortComboBox *ComboBox1 = nullptr; // serial ports
    // Under the port box: a serial server on the network may be typed there too.
    QLabel *Label5 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox2 = nullptr; // languages
    QCheckBox *CheckBox1 = nullptr; // "COM enable", never shown
    QPushButton *Button1 = nullptr; // "OK"
    // "Verify after writing": each write is read back and compared; stored at once.
    QCheckBox *VerifyAfterWriting = nullptr;
    // The APN of a new Stork configuration (the "Heron3 APN" setting), with
    // the line that says what it does; stored with "OK".
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label4 = nullptr;

    void ListSerialPorts();

public slots:
    void ComboBox1DropDown();
    void ComboBox2Change();
    void Button1Click();
    void CheckBox1Click() {}
    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainForm &main_;
};

} // namespace aviary
