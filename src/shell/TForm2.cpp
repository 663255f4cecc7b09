#include "TForm2.h"

#include "AccessPoint.h"
#include "PortComboBox.h"
#include "RecentNetworkPorts.h"
#include "Settings.h"
#include "TMainForm.h"
#include "WidgetWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace aviary {

namespace {
constexpr int kApnLength = 49; // what the Stork's APN box takes
} // namespace

TForm2::TForm2(TMainForm &mainForm, QWidget *parent)
    : QDialog(parent)
    , main_(mainForm)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Settings"));

    Label1 = new QLabel(QStringLiteral("Serial Port:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new PortComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(145);
    ComboBox1->setProperty(kItemsAreValuesProperty, true); // port names
    Label1->setBuddy(ComboBox1);
    connect(ComboBox1, &PortComboBox::dropDown, this, &TForm2::ComboBox1DropDown);
    Label5 = new QLabel(QStringLiteral("or a serial server on the network: tcp://HOST:PORT or rfc2217://HOST:PORT"),
                        this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);

    Label2 = new QLabel(QStringLiteral("Language:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setVisible(false);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setProperty(kItemsAreValuesProperty, true); // each language by its own name
    // Only the user's choice changes the language, not filling the list.
    connect(ComboBox2, &QComboBox::activated, this, &TForm2::ComboBox2Change);

    CheckBox1 = new QCheckBox(QStringLiteral("COM enable"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm2::CheckBox1Click);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    VerifyAfterWriting = new QCheckBox(QStringLiteral("Verify after writing"), this);
    VerifyAfterWriting->setObjectName(QStringLiteral("VerifyAfterWriting"));
    VerifyAfterWriting->setChecked(ReadSetting(setting::VerifyAfterWriting) == QLatin1String("1"));
    connect(VerifyAfterWriting, &QCheckBox::toggled, this, [](bool on) {
        WriteSetting(setting::VerifyAfterWriting, on ? QStringLiteral("1") : QStringLiteral("0"));
    });

    Label3 = new QLabel(QStringLiteral("APN of a new Stork configuration:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kApnLength);
    Edit1->setPlaceholderText(defaultAccessPointName()); // what a new window takes while it is empty
    Edit1->setText(ReadSetting(setting::Heron3Apn));
    Label3->setBuddy(Edit1);
    Label4 = new QLabel(QStringLiteral("A new Stork window takes this APN instead of the one in its default "
                                       "configuration file. Files and devices keep their own APN."),
                        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(Label1, ComboBox1);
    form->addRow(static_cast<QWidget *>(nullptr), Label5);
    form->addRow(Label2, ComboBox2);
    form->addRow(Label3, Edit1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Label4);
    layout->addWidget(VerifyAfterWriting);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    resize(255, 165);

    // Creation: the stored switch, the port list, the stored position. The
    // port is not opened.
    CheckBox1->setChecked(ReadSetting(setting::ComEnable) == QLatin1String("1"));
    CheckBox1->setVisible(false);
    const QString com = ReadSetting(setting::Com);
    ListSerialPorts();
    const QString index = ReadSetting(setting::ComIndex);
    if (!index.isEmpty()) {
        bool ok = false;
        const int i = index.toInt(&ok);
        if (ok && i >= 0 && i < ComboBox1->count())
            ComboBox1->setCurrentIndex(i);
    }
    // The list changes between runs; show the port that will really be used.
    if (!com.isEmpty() && ComboBox1->portName() != com)
        ComboBox1->showPort(com);
    if (!main_.portOverride().isEmpty())
        ComboBox1->showPort(main_.portOverride());
}

void TForm2::ListSerialPorts()
{
    ComboBox1->setNetworkPorts(RecentNetworkPorts::list());
    ComboBox1->listPorts();
}

void TForm2::ComboBox1DropDown()
{
    ListSerialPorts();
}

void TForm2::FormActivate()
{
    {
        const QSignalBlocker block(VerifyAfterWriting);
        VerifyAfterWriting->setChecked(ReadSetting(setting::VerifyAfterWriting) == QLatin1String("1"));
    }
    CheckBox1->setChecked(ReadSetting(setting::ComEnable) == QLatin1String("1"));
    ReadSetting(setting::Com);
    Edit1->setText(ReadSetting(setting::Heron3Apn));

    const QSignalBlocker block(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(main_.LanguageNames);
    ComboBox2->setCurrentIndex(main_.LanguageNames.indexOf(main_.CurrentLanguage));
}

void TForm2::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TForm2::ComboBox2Change()
{
    WriteSetting(setting::Language, ComboBox2->currentText());
    // Every open window follows at once, this dialog too.
    main_.translateOpenWindows();
}

void TForm2::Button1Click()
{
    const QString name = ComboBox1->portName();
    // Another port is another device: the version shown is no longer its own.
    if (name != main_.comPortName())
        main_.setStatusText(3, QString());
    if (main_.portOverride().isEmpty() || name != main_.portOverride()) {
        // A port chosen here replaces the one given on the command line.
        main_.setPortOverride(QString());
        WriteSetting(setting::ComIndex, QString::number(ComboBox1->findText(ComboBox1->currentText())));
        WriteSetting(setting::Com, name);
    }
    // An empty box leaves the setting alone: a new window would store the
    // placeholder in it again.
    if (!Edit1->text().isEmpty())
        WriteSetting(setting::Heron3Apn, Edit1->text());
    main_.applyPortState(CheckBox1->isChecked(), name);
    accept();
}

} // namespace aviary
