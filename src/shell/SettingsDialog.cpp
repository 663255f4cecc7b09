/*
 * Builds the Settings dialog and ties it to MainWindow and the stored settings. The constructor
 * lays out the widgets, reads the stored values and fills the port list. showEvent reads the
 * stored values again each time the dialog opens, and the port list is refilled whenever it drops
 * down. The verify box is stored as soon as it toggles and the language as soon as it is chosen.
 * OK stores the port and APN, then passes the port switch and the port name to MainWindow before
 * closing.
 */
#include "SettingsDialog.h"

#include "AccessPoint.h"
#include "PortComboBox.h"
#include "RecentNetworkPorts.h"
#include "Settings.h"
#include "MainWindow.h"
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

SettingsDialog::SettingsDialog(MainWindow &mainWindow, QWidget *parent)
    : QDialog(parent)
    , main_(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Settings"));

    portCaption_ = new QLabel(QStringLiteral("Serial Port:"), this);
    portCaption_->setObjectName(QStringLiteral("Label1"));
    portBox_ = new PortComboBox(this);
    portBox_->setObjectName(QStringLiteral("ComboBox1"));
    portBox_->setMinimumWidth(145);
    portBox_->setProperty(kItemsAreValuesProperty, true); // port names
    portCaption_->setBuddy(portBox_);
    // Each dropDown from the box rereads the remembered network ports and refills the list.
    connect(portBox_, &PortComboBox::dropDown, this, &SettingsDialog::onPortListOpening);
    portHint_ = new QLabel(QStringLiteral("or a serial server on the network: tcp://HOST:PORT or rfc2217://HOST:PORT"),
                        this);
    portHint_->setObjectName(QStringLiteral("Label5"));
    portHint_->setWordWrap(true);

    languageCaption_ = new QLabel(QStringLiteral("Language:"), this);
    languageCaption_->setObjectName(QStringLiteral("Label2"));
    languageCaption_->setVisible(false);
    languageBox_ = new QComboBox(this);
    languageBox_->setObjectName(QStringLiteral("ComboBox2"));
    languageBox_->setProperty(kItemsAreValuesProperty, true); // each language by its own name
    // Only the user's choice changes the language, not filling the list.
    connect(languageBox_, &QComboBox::activated, this, &SettingsDialog::onLanguageChosen);

    portSwitchBox_ = new QCheckBox(QStringLiteral("COM enable"), this);
    portSwitchBox_->setObjectName(QStringLiteral("CheckBox1"));

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("Button1"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::applyAndClose);

    verifyAfterWritingBox_ = new QCheckBox(QStringLiteral("Verify after writing"), this);
    verifyAfterWritingBox_->setObjectName(QStringLiteral("VerifyAfterWriting"));
    // The setting holds "1" for on; any other value, an empty one too, reads as off.
    verifyAfterWritingBox_->setChecked(ReadSetting(setting::VerifyAfterWriting) == QLatin1String("1"));
    // Writes on every toggle, so the box takes effect without OK; showStoredSettings blocks this
    // signal when it sets the box from storage.
    connect(verifyAfterWritingBox_, &QCheckBox::toggled, this, [](bool on) {
        WriteSetting(setting::VerifyAfterWriting, on ? QStringLiteral("1") : QStringLiteral("0"));
    });

    apnCaption_ = new QLabel(QStringLiteral("APN of a new Stork configuration:"), this);
    apnCaption_->setObjectName(QStringLiteral("Label3"));
    apnEdit_ = new QLineEdit(this);
    apnEdit_->setObjectName(QStringLiteral("Edit1"));
    // The edit accepts at most kApnLength (49) characters.
    apnEdit_->setMaxLength(kApnLength);
    apnEdit_->setPlaceholderText(defaultAccessPointName()); // what a new window takes while it is empty
    apnEdit_->setText(ReadSetting(setting::Heron3Apn));
    apnCaption_->setBuddy(apnEdit_);
    apnHint_ = new QLabel(QStringLiteral("A new Stork window takes this APN instead of the one in its default "
                                       "configuration file. Files and devices keep their own APN."),
                        this);
    apnHint_->setObjectName(QStringLiteral("Label4"));
    apnHint_->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(portCaption_, portBox_);
    // A null label gives the hint its own row under the port box, in the field column.
    form->addRow(static_cast<QWidget *>(nullptr), portHint_);
    form->addRow(languageCaption_, languageBox_);
    form->addRow(apnCaption_, apnEdit_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(apnHint_);
    layout->addWidget(verifyAfterWritingBox_);
    layout->addWidget(okButton_, 0, Qt::AlignRight);
    resize(255, 165);

    // Creation: the stored switch, the port list, the stored position. The
    // port is not opened.
    portSwitchBox_->setChecked(ReadSetting(setting::ComEnable) == QLatin1String("1"));
    // The switch stays hidden, but OK still passes on its checked state.
    portSwitchBox_->setVisible(false);
    const QString com = ReadSetting(setting::Com);
    listPorts();
    // The stored position is used only if it is a whole number inside the list; for example, "7"
    // with five entries is ignored and the box keeps its current entry.
    const QString index = ReadSetting(setting::ComIndex);
    if (!index.isEmpty()) {
        bool ok = false;
        const int i = index.toInt(&ok);
        if (ok && i >= 0 && i < portBox_->count())
            portBox_->setCurrentIndex(i);
    }
    // The list changes between runs; show the port that will really be used.
    if (!com.isEmpty() && portBox_->portName() != com)
        portBox_->showPort(com);
    // A port override on MainWindow wins over both the stored position and the stored name.
    if (!main_.portOverride().isEmpty())
        portBox_->showPort(main_.portOverride());
}

void SettingsDialog::listPorts()
{
    // The network ports are set before the refill so that the new list offers them after the
    // system's ports.
    portBox_->setNetworkPorts(RecentNetworkPorts::list());
    portBox_->listPorts();
}

void SettingsDialog::onPortListOpening()
{
    listPorts();
}

void SettingsDialog::showStoredSettings()
{
    {
        // Blocking toggled keeps the lambda from writing back the value just read.
        const QSignalBlocker block(verifyAfterWritingBox_);
        verifyAfterWritingBox_->setChecked(ReadSetting(setting::VerifyAfterWriting) == QLatin1String("1"));
    }
    portSwitchBox_->setChecked(ReadSetting(setting::ComEnable) == QLatin1String("1"));
    ReadSetting(setting::Com);
    // This discards any text typed before the dialog was last closed without OK.
    apnEdit_->setText(ReadSetting(setting::Heron3Apn));

    // Held until the function ends, so clearing and refilling the list emit no change signals.
    const QSignalBlocker block(languageBox_);
    languageBox_->clear();
    languageBox_->addItems(main_.languageNames());
    // If the current language is not among the names, indexOf gives -1 and no entry is selected.
    languageBox_->setCurrentIndex(main_.languageNames().indexOf(main_.currentLanguage()));
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    // The values are set before the dialog appears, so it never shows stale ones.
    showStoredSettings();
    QDialog::showEvent(event);
}

void SettingsDialog::onLanguageChosen()
{
    // The item's text is stored, which is the language's own name as listed.
    WriteSetting(setting::Language, languageBox_->currentText());
    // Every open window follows at once, this dialog too.
    main_.translateOpenWindows();
}

void SettingsDialog::applyAndClose()
{
    // The name comes from the box's text, which may be a typed path or network port rather than a
    // listed entry.
    const QString name = portBox_->portName();
    // Another port is another device: the version shown is no longer its own.
    if (name != main_.comPortName())
        main_.setStatusText(3, QString());
    // Example: with the override /dev/pts/3 still shown, nothing is stored and the override stays;
    // choosing ttyUSB0 instead clears the override and stores both the position and the name.
    if (main_.portOverride().isEmpty() || name != main_.portOverride()) {
        // A port chosen here replaces the one given on the command line.
        main_.setPortOverride(QString());
        // findText gives -1 for a typed port that is not in the list; the constructor skips that
        // -1 and falls back to the stored name.
        WriteSetting(setting::ComIndex, QString::number(portBox_->findText(portBox_->currentText())));
        WriteSetting(setting::Com, name);
    }
    // An empty box leaves the setting alone: a new window would store the
    // placeholder in it again.
    if (!apnEdit_->text().isEmpty())
        WriteSetting(setting::Heron3Apn, apnEdit_->text());
    // The port state is applied even when the port is unchanged, and this happens before the
    // dialog closes.
    main_.applyPortState(portSwitchBox_->isChecked(), name);
    accept();
}

} // namespace aviary
