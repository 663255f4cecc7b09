#pragma once
// Every modal window the program shows goes through this interface, so tests
// and the command line never block on one and can see what was asked.
#include "ConfigDiff.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace aviary {

class ModalUi
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Abort = 0x10, Save = 0x20, Discard = 0x40 };

    virtual ~ModalUi() = default;

    // Returns the button pressed (one of Button).
    virtual int message(QWidget *parent, const QString &caption, const QString &text, Icon icon, int buttons) = 0;
    // Empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                 const QString &defaultSuffix) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                             const QString &value) = 0;

    // The fields that differ between two configurations, listed under the
    // names of the two sides ("This window", "Device"); an empty list says
    // they hold the same. summary, when given, says what the list means
    // (a verification that failed); otherwise the count of fields is said.
    // Without a dialog of its own, a message box lists them.
    virtual void showDifferences(QWidget *parent, const QString &caption, const QString &sideA, const QString &sideB,
                                 const QVector<ConfigDifference> &differences, const QString &summary = {});

    // The program's message boxes: the icon says what kind of news it is,
    // and a box that tells of something already over has OK alone, since
    // nothing is left to abort.
    int showMessage(QWidget *parent, const QString &text) { return message(parent, QString(), text, Icon::Information, Ok); }
    int showWarning(QWidget *parent, const QString &text);
    int showError(QWidget *parent, const QString &text);
};

// The instance in use: the real dialogs unless a test or the CLI installs another.
ModalUi &modalUi();
void setModalUi(ModalUi *ui); // nullptr restores the real dialogs

// The real dialogs, installed by the widget shell (QtModalUi::install()).
// Without them (headless programs) messages go to stderr and every question
// gets its most cautious answer.
void setDefaultModalUi(ModalUi *ui);

} // namespace aviary
