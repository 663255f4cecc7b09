#pragma once
// Binds the repairing checks to an edit box: the change check runs on every
// change of the text, the exit check when the box loses the focus to another
// control of the program (not when a menu pops up or the window is left).
#include "FieldChecks.h"

#include <QObject>

class QLineEdit;

namespace aviary {

class FieldCheckBinding : public QObject
{
    Q_OBJECT
public:
    // The binding is a child of the edit box and lives as long as it.
    static FieldCheckBinding *bind(QLineEdit *edit, ChangeCheck change, ExitCheck exit);
    // The binding of an edit box, or nullptr.
    static FieldCheckBinding *of(const QLineEdit *edit);

    ChangeCheck changeCheck() const { return change_; }
    ExitCheck exitCheck() const { return exit_; }

    // Repairs the text as leaving the box would: only text the user has
    // edited since the program last put a value there.
    void runExitCheck();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldCheckBinding(QLineEdit *edit, ChangeCheck change, ExitCheck exit);
    void onTextChanged(const QString &text);

    QLineEdit *edit_;
    ChangeCheck change_;
    ExitCheck exit_;
};

} // namespace aviary
