#pragma once
// The print preview of a report: zoomed to fit the page, printed from there
// or saved as PDF (the default), ODF text or HTML. Tests put an opener of
// their own in place of the dialog.
#include <functional>

class QWidget;

namespace aviary {

class Heron3Report;

class Heron3ReportPreview
{
public:
    using Opener = std::function<void(QWidget *parent, const Heron3Report &report)>;

    static void open(QWidget *parent, const Heron3Report &report);
    // An empty opener brings the dialog back.
    static void setOpener(Opener opener);
};

} // namespace aviary
