/*
 * Declares the about dialog; its labels and OK button are built in the constructor, and the button
 * is exposed so callers can reach it directly.
 */
#pragma once
// The about box, shown modally from "&About...".
#include <QDialog>

class QLabel;
class QPushButton;

namespace aviary {

class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent = nullptr);

    QPushButton *okButton() const { return okButton_; }

private:
    QLabel *programIcon_ = nullptr;
    QLabel *productName_ = nullptr;
    QLabel *version_ = nullptr;
    QLabel *copyright_ = nullptr;
    QLabel *comments_ = nullptr;
    QPushButton *okButton_ = nullptr;
};

} // namespace aviary
