/*
 * Implements ModalUi with Qt's own dialogs, each run modally through exec or a static getter. When
 * no parent is given, every method falls back to the active window. Each method also holds a
 * FocusReturn for its whole call, so once the dialog has closed, the window behind it is activated
 * again and its focus widget refocused. install makes one static instance the process default.
 */
#include "QtModalUi.h"

#include "CompareDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace aviary {

namespace {

// An empty caption becomes "Aviary". openFileName and saveFileName pass their caption on
// unchanged.
QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QStringLiteral("Aviary") : caption;
}

// Without a parent, the active window owns the dialog; that window may itself be null when none is
// active.
QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Hands the focus back to the window behind a modal window when it is gone.
class FocusReturn
{
public:
    explicit FocusReturn(QWidget *behind) : behind_(behind) {}
    // In message the box is declared after this object and so is destroyed first, which means the
    // focus returns only once the dialog is gone.
    ~FocusReturn() { QtModalUi::returnFocus(behind_); }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    // A QPointer turns null if the window is deleted while the dialog is open, and returnFocus
    // then returns at once.
    QPointer<QWidget> behind_;
};

} // namespace

void QtModalUi::returnFocus(QWidget *window)
{
    if (!window)
        return;
    // A child widget stands for its top-level window.
    window = window->window();
    if (!window->isVisible())
        return;
    window->activateWindow();
    // The focus goes back to the widget that last held it in that window, or else to the window
    // itself.
    if (QWidget *focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
    else
        window->setFocus(Qt::ActiveWindowFocusReason);
}

void QtModalUi::install()
{
    // A function-local static lives until the process ends, and repeated calls register the same
    // instance.
    static QtModalUi ui;
    setDefaultModalUi(&ui);
}

int QtModalUi::message(QWidget *parent, const QString &caption, const QString &text, Icon icon, int buttons)
{
    const QPointer<QWidget> behind = parentOr(parent);
    const FocusReturn focusReturn(behind);
    QMessageBox box(behind);
    box.setWindowTitle(captionOr(caption));
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Pairs each ModalUi button bit with its QMessageBox button; the same table translates both
    // the request and the answer.
    const std::pair<int, QMessageBox::StandardButton> map[] = {
        {Yes, QMessageBox::Yes}, {No, QMessageBox::No},       {Ok, QMessageBox::Ok},
        {Cancel, QMessageBox::Cancel}, {Abort, QMessageBox::Abort}, {Save, QMessageBox::Save},
        {Discard, QMessageBox::Discard},
    };
    QMessageBox::StandardButtons standard;
    for (const auto &[ours, theirs] : map)
        if (buttons & ours)
            standard |= theirs;
    // A buttons value with no known bit still gets an OK button.
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    // exec returns the StandardButton pressed, and the loop below maps it back to the ModalUi
    // value.
    const int pressed = box.exec();
    for (const auto &[ours, theirs] : map)
        if (pressed == theirs)
            return ours;
    // Closed by the window manager: the cautious answer.
    for (int b : {Cancel, No, Abort, Ok})
        if (buttons & b)
            return b;
    // Example: Yes|No closed without a choice returns No; a request with none of the listed bits
    // returns Ok.
    return Ok;
}

QString QtModalUi::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    const FocusReturn focusReturn(parentOr(parent));
    return QFileDialog::getOpenFileName(parentOr(parent), caption, dir, filter);
}

QString QtModalUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                const QString &defaultSuffix)
{
    const FocusReturn focusReturn(parentOr(parent));
    QFileDialog dialog(parentOr(parent), caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets defaultSuffix added by the dialog.
    dialog.setDefaultSuffix(defaultSuffix);
    // The caller asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog, or one accepted with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtModalUi::inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                            const QString &value)
{
    const FocusReturn focusReturn(parentOr(parent));
    bool ok = false;
    const QString text = QInputDialog::getText(parentOr(parent), captionOr(caption), prompt, QLineEdit::Normal, value, &ok);
    // ok tells Cancel from an accepted empty line: Cancel gives nullopt, while OK with nothing
    // typed gives an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

void QtModalUi::showDifferences(QWidget *parent, const QString &caption, const QString &sideA, const QString &sideB,
                                const QVector<ConfigDifference> &differences, const QString &summary)
{
    const FocusReturn focusReturn(parentOr(parent));
    // The comparison is shown modally with the fallback caption and returns nothing to the caller.
    CompareDialog dialog(captionOr(caption), sideA, sideB, differences, parentOr(parent), summary);
    dialog.exec();
}

} // namespace aviary
