#pragma once
// The real dialogs behind ModalUi: QMessageBox, QFileDialog, QInputDialog.
#include "ModalUi.h"

namespace aviary {

class QtModalUi : public ModalUi
{
public:
    // Makes the real dialogs the default of modalUi() (once per process).
    static void install();

    // After a modal window has closed: the window behind it active again,
    // with the focus where it was. Without a window manager nothing else
    // does this, and shortcuts (Ctrl+S, Ctrl+Q) reach only an active window.
    static void returnFocus(QWidget *window);

    int message(QWidget *parent, const QString &caption, const QString &text, Icon icon, int buttons) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         const QString &defaultSuffix) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &value) override;
    void showDifferences(QWidget *parent, const QString &caption, const QString &sideA, const QString &sideB,
                         const QVector<ConfigDifference> &differences, const QString &summary) override;
};

} // namespace aviary
