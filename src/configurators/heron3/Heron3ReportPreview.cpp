/*
 * Shows a report in a print preview dialog, unless an opener has been installed, in which case
 * open() hands the report to that opener instead. The dialog's printer gets the report's page
 * setup first. The preview calls print() whenever it needs pages. A Save action added to the
 * dialog's toolbar asks for a file name and calls save(). The report is captured by reference,
 * which is valid because exec() blocks until the dialog closes.
 */
#include "Heron3ReportPreview.h"

#include "Heron3Report.h"
#include "ModalUi.h"
#include "ProgramText.h"

#include <QAction>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace aviary {

namespace {

const ProgramText kSaveReportCaption("SaveReportCaption", "Save report");
const ProgramText kReportFilters("ReportFilesFilter", "PDF files (*.pdf);;ODF text (*.odt);;HTML files (*.html)");
const ProgramText kSaveReportCommand("SaveReportCommand", "Save...");
const ProgramText kSaveReportHint("SaveReportHint", "Save the report as PDF, ODF text or HTML");

// A function-local static shared by open() and setOpener(); it is empty until an opener is set.
Heron3ReportPreview::Opener &opener()
{
    static Heron3ReportPreview::Opener o;
    return o;
}

void saveAs(QWidget *parent, const Heron3Report &report)
{
    const QString path = modalUi().saveFileName(parent, kSaveReportCaption, QDir::homePath(), kReportFilters,
                                                QStringLiteral("pdf"));
    // A cancelled file dialog gives an empty path, and nothing is saved.
    if (path.isEmpty())
        return;
    QString error;
    if (!report.save(path, &error))
        modalUi().showError(parent, error);
}

void showDialog(QWidget *parent, const Heron3Report &report)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Heron3Report::kTitle);
    Heron3Report::setUpPage(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(Heron3Report::kTitle);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *p) { report.print(p); });
    // When the dialog has no such child, zoom or the Save action is skipped silently.
    if (auto *preview = dialog.findChild<QPrintPreviewWidget *>())
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
    if (auto *toolBar = dialog.findChild<QToolBar *>()) {
        QAction *save = toolBar->addAction(kSaveReportCommand.text());
        save->setToolTip(kSaveReportHint);
        QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &report] { saveAs(&dialog, report); });
    }
    dialog.exec();
}

} // namespace

void Heron3ReportPreview::open(QWidget *parent, const Heron3Report &report)
{
    // An empty std::function tests false, so setOpener with an empty opener brings back the
    // dialog.
    if (opener())
        opener()(parent, report);
    else
        showDialog(parent, report);
}

void Heron3ReportPreview::setOpener(Opener o) { opener() = std::move(o); }

} // namespace aviary
