#pragma once
// The Heron3 configuration report: general settings, the zone, output,
// event and user tables and the communication settings of a configuration
// as its window shows it, with a ticked or an empty box for each on/off
// setting. User codes, the PIN and the SMS and data passwords are never
// part of it; the GPRS password is one "*" per character.
#include "ConfigValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace aviary {

class Heron3Report
{
public:
    static const QString kTitle;
    static const QString kTicked; // a setting that is on
    static const QString kEmpty;  // off

    // One section in the order printed. A table section has column captions
    // and one row per table row; the others have lines of a caption, a
    // value and possibly a mark, and sub-headings (lines of one cell).
    struct Section {
        QString heading;
        QStringList columns;
        QList<QStringList> rows;
        bool isTable() const { return !columns.isEmpty(); }
    };

    // shown: the configuration a Heron3 window holds (its collected value).
    explicit Heron3Report(const ConfigValue &shown, const QDateTime &printed = QDateTime::currentDateTime());

    const QList<Section> &sections() const { return sections_; }
    const Section *section(const QString &heading) const;
    QString printedText() const;

    // The title and the sections as a document (without the page footer).
    QString html() const;
    // On a printer or a PDF writer: A4 landscape, 10 mm margins, the footer
    // on every page. False when the device cannot be painted on.
    bool print(QPagedPaintDevice *device) const;
    // By the file's suffix: ".odt" ODF text, ".html"/".htm" HTML, anything else PDF.
    bool save(const QString &path, QString *error = nullptr) const;

    static QString mark(bool on) { return on ? kTicked : kEmpty; }
    static void setUpPage(QPagedPaintDevice *device);

private:
    QList<Section> sections_;
    QDateTime printed_;
};

} // namespace aviary
