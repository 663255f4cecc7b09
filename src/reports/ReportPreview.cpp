/*
 * Shows a Heron3Report in a print preview dialog, or hands it to an opener installed with
 * setOpener instead. The dialog draws the report on demand through paintRequested and fits the
 * page in view. It also gets an extra toolbar action that saves the report to a file the user
 * picks.
 */
#include "ReportPreview.h"

#include "Heron3Report.h"
#include "ModalUi.h"

#include <QAction>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace aviary {

namespace {

ReportPreview::Opener &opener()
{
    // One opener for the whole program, empty until setOpener stores one.
    static ReportPreview::Opener o;
    return o;
}

void saveAs(QWidget *parent, const Heron3Report &report)
{
    const QString path = modalUi().saveFileName(parent, QStringLiteral("Save report"), QDir::homePath(),
                                                QStringLiteral("PDF files (*.pdf);;ODF text (*.odt);;HTML files (*.html)"),
                                                QStringLiteral("pdf"));
    // An empty path means the user cancelled the file dialog, so nothing is saved and no message
    // is shown.
    if (path.isEmpty())
        return;
    QString error;
    if (!report.save(path, &error))
        modalUi().message(parent, QStringLiteral("Error"), error, ModalUi::Icon::Error, ModalUi::Ok);
}

void showDialog(QWidget *parent, const Heron3Report &report)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Heron3Report::kTitle);
    Heron3Report::setUpPage(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(Heron3Report::kTitle);
    // The report is captured by reference; this holds because exec() below blocks until the dialog
    // closes, while the caller's report is still alive.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *p) { report.print(p); });
    // The dialog's inner widgets are found by type; if none is found, the zoom or the save action
    // is skipped.
    if (auto *preview = dialog.findChild<QPrintPreviewWidget *>())
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
    if (auto *toolBar = dialog.findChild<QToolBar *>()) {
        QAction *save = toolBar->addAction(QStringLiteral("Save..."));
        save->setToolTip(QStringLiteral("Save the report as PDF, ODF text or HTML"));
        QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &report] { saveAs(&dialog, report); });
    }
    dialog.exec();
}

} // namespace

void ReportPreview::open(QWidget *parent, const Heron3Report &report)
{
    // An empty std::function tests false, so the preview dialog is the default.
    if (opener())
        opener()(parent, report);
    else
        showDialog(parent, report);
}

// Passing an empty opener brings the preview dialog back.
void ReportPreview::setOpener(Opener o) { opener() = std::move(o); }

} // namespace aviary
