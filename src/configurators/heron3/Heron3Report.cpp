/*
 * Builds a printable report of a Heron3 configuration and renders it three ways. The constructor
 * reads a ConfigValue once and fills sections_ in print order, turning every value into display
 * text, so nothing later reads the configuration again. html() turns those sections into one HTML
 * string. print() lays that HTML out page by page on a paged device and adds a footer. save()
 * sends the document to a text-document writer, or for PDF runs print() on a QPdfWriter, building
 * the bytes in memory before a single atomic write.
 */
#include "Heron3Report.h"

#include "AtomicFile.h"
#include "Heron3Layout.h"
#include "ProgramText.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextDocumentWriter>

namespace aviary {

const QString Heron3Report::kTitle = QStringLiteral("Heronv3 configuration report");
const QString Heron3Report::kTicked = QStringLiteral("\u2611");
const QString Heron3Report::kEmpty = QStringLiteral("\u2610");

namespace {

// Applied to all four sides by setUpPage, in millimetres.
constexpr double kMarginMm = 10.0;
const ProgramText kCannotBeMade("ReportCannotBeMade", "%1 cannot be written: the report could not be made");
const QString kFontFamily = QStringLiteral("Arial");

// An absent cell gives an empty string, text is kept as it is, and an int is written in decimal
// (250 gives "250"). Any other alternative is read as a bool and shown as a ticked or an empty
// box.
QString cellText(const std::optional<FieldValue> &value)
{
    if (!value)
        return {};
    if (const auto *text = std::get_if<QString>(&*value))
        return *text;
    if (const auto *number = std::get_if<int>(&*value))
        return QString::number(*number);
    return std::get<bool>(*value) ? Heron3Report::kTicked : Heron3Report::kEmpty;
}

// Only a present bool that is true counts as on. An absent cell, or one holding text or a number,
// gives false, so mark() shows an empty box for it.
bool cellOn(const std::optional<FieldValue> &value)
{
    if (!value)
        return false;
    if (const auto *on = std::get_if<bool>(&*value))
        return *on;
    return false;
}

// The text a combo box shows for its item index.
QString shownItem(const ConfigValue &v, const QString &key)
{
    const FieldDescriptor *field = heron3Layout().field(key);
    const int item = v.index(key);
    // A key the layout does not know, a negative index or an index past the item list gives an
    // empty cell rather than a failed lookup.
    return field && item >= 0 && item < field->items.size() ? field->items.at(item) : QString();
}

// Every piece of configuration text passes through here before entering the HTML, so a name
// containing "<" or "&" is shown as written and not read as markup.
QString esc(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

// printed_ is used only by printedText() for the page footer.
Heron3Report::Heron3Report(const ConfigValue &v, const QDateTime &printed) : printed_(printed)
{
    using Line = QStringList;
    // Gives a three-cell line whose last cell is the box; html() pads shorter lines to three
    // cells.
    const auto withMark = [](const QString &caption, const QString &value, bool on) {
        return Line{caption, value, mark(on)};
    };

    // Hours:minutes as the window shows it (the test time has no minutes unit).
    sections_.append({QStringLiteral("General setings"),
                      {},
                      {Line{QStringLiteral("Account Number:"), v.text("accountNumber") + QStringLiteral(" hex")},
                       Line{QStringLiteral("Entry Delay:"), v.text("entryDelay") + QStringLiteral(" s")},
                       Line{QStringLiteral("Exit Delay:"), v.text("exitDelay") + QStringLiteral(" s")},
                       Line{QStringLiteral("Bell Cut-off:"), v.text("bellCutOff") + QStringLiteral(" s")},
                       Line{QStringLiteral("ON/OFF switch mode:"), shownItem(v, "switchMode")},
                       Line{QStringLiteral("Test time:"), v.text("testTime")}}});

    // A non-empty column list makes this a table section, so html() writes a header row and every
    // cell of each row.
    Section inputs{QStringLiteral("Inputs"),
                   {"Zn", "Zn Name", "Alarm", "Restore", "Definition", "Type", "Alarm Code", "Alarm Text",
                    "Restore Code", "Restore Text", "Speed", "Repeat"},
                   {}};
    for (int r = 0; r < v.rowCount("zones"); ++r) {
        // Captures r by reference, so each call reads the zone row of the current pass.
        const auto c = [&](const char *key) { return v.cell("zones", r, key); };
        // A zone has one event code: it is both its alarm and its restore code.
        inputs.rows.append({cellText(c("id")), cellText(c("name")), mark(cellOn(c("alarm"))),
                            mark(cellOn(c("restore"))), cellText(c("definition")), cellText(c("type")),
                            cellText(c("code")), cellText(c("alarmText")), cellText(c("code")),
                            cellText(c("restoreText")), cellText(c("speed")) + QStringLiteral("ms"),
                            cellText(c("repeat")) + QStringLiteral("s")});
    }
    // The order of these appends is the order on paper.
    sections_.append(inputs);

    Section outputs{QStringLiteral("Outputs"), {"ID", "Name", "Out Definition"}, {}};
    for (int r = 0; r < v.rowCount("outputs"); ++r)
        outputs.rows.append({cellText(v.cell("outputs", r, "id")), cellText(v.cell("outputs", r, "name")),
                             cellText(v.cell("outputs", r, "definition"))});
    sections_.append(outputs);

    const auto address = [&](int first) {
        QStringList octets;
        for (int i = 1; i <= 4; ++i)
            octets << v.text(QStringLiteral("remoteIp%1Octet%2").arg(first).arg(i));
        return octets.join(QLatin1Char('.'));
    };
    // A one-cell line such as "Priorities" is a sub-heading. The GPRS password becomes one
    // asterisk per character, so a six-character password prints as "******".
    sections_.append({QStringLiteral("Comunications"),
                      {},
                      {Line{QStringLiteral("Priorities")},
                       Line{QStringLiteral("Priority 1"), shownItem(v, "priority1Channel")},
                       Line{QStringLiteral("Priority 2"), shownItem(v, "priority2Channel")},
                       Line{QStringLiteral("Priority 3"), shownItem(v, "priority3Channel")},
                       Line{QStringLiteral("Priority 4"), QStringLiteral("DIAL USER")},
                       Line{QStringLiteral("SMS to CMS")},
                       withMark(QStringLiteral("TEL1:"), v.text("smsCmsTel1"), v.checked("smsCmsTel1Enable")),
                       withMark(QStringLiteral("TEL2:"), v.text("smsCmsTel2"), v.checked("smsCmsTel2Enable")),
                       Line{QStringLiteral("CMS SMS Data format:"), shownItem(v, "cmsSmsFormat")},
                       Line{QStringLiteral("GPRS to CMS")},
                       Line{QStringLiteral("APN:"), v.text("apn")},
                       Line{QStringLiteral("Login:"), v.text("gprsLogin")},
                       Line{QStringLiteral("Password:"), QString(v.text("gprsPassword").size(), u'*')},
                       Line{QStringLiteral("Dial Tel:"), v.text("gprsDialString")},
                       Line{QStringLiteral("Number of GPRS connection requests:"), v.text("gprsConnectionRequests")},
                       withMark(QStringLiteral("GPRS IP to next:"), QString(), v.checked("toNext")),
                       Line{QStringLiteral("Remote port 1:"), v.text("remotePort1")},
                       Line{QStringLiteral("Remote port 2:"), v.text("remotePort2")},
                       withMark(QStringLiteral("Remote IP 1:"), address(1), v.checked("remoteIp1Enable")),
                       withMark(QStringLiteral("Remote IP 2:"), address(2), v.checked("remoteIp2Enable"))}});

    sections_.append({QStringLiteral("SMS to USER"),
                      {},
                      {withMark(QStringLiteral("TEL1:"), v.text("smsUserTel1"), v.checked("smsUserTel1Enable")),
                       withMark(QStringLiteral("TEL2:"), v.text("smsUserTel2"), v.checked("smsUserTel2Enable"))}});
    // The last line has no mark, so html() leaves its third cell empty.
    sections_.append({QStringLiteral("DIALING to USER"),
                      {},
                      {withMark(QStringLiteral("TEL1:"), v.text("dialUserTel1"), v.checked("dialUserTel1Enable")),
                       withMark(QStringLiteral("TEL2:"), v.text("dialUserTel2"), v.checked("dialUserTel2Enable")),
                       Line{QStringLiteral("Max number of dialing:"), v.text("maxDialAttempts")}}});

    // Each status event row becomes one table row, with its enable flag shown as a box.
    Section events{QStringLiteral("Status Events"), {"ID", "Name", "Enable", "Event Code", "Event Text"}, {}};
    for (int r = 0; r < v.rowCount("statusEvents"); ++r) {
        const auto c = [&](const char *key) { return v.cell("statusEvents", r, key); };
        events.rows.append({cellText(c("id")), cellText(c("name")), mark(cellOn(c("enable"))), cellText(c("code")),
                            cellText(c("text"))});
    }
    sections_.append(events);

    // Numbers and the active flag only: user codes are secrets. Each user is
    // named as the window's "Type" column names it (Master, USER 2 .. USER 40),
    // not by the row number the image uses.
    const TableDescriptor *userTable = heron3Layout().table(QStringLiteral("users"));
    Section users{QStringLiteral("Users"), {"ID", "USER TEL.", "Active"}, {}};
    for (int r = 0; r < v.rowCount("users"); ++r) {
        QString name = cellText(v.cell("users", r, "type"));
        // When the type cell is empty, the name comes from the layout's default row of the same
        // index. Past the end of the defaults, value(r) yields an empty row, so the name stays
        // empty.
        if (name.isEmpty() && userTable && userTable->defaultRows.value(r).contains(QStringLiteral("type")))
            name = cellText(userTable->defaultRows.value(r).value(QStringLiteral("type")));
        // Only the phone number and the active flag are read; the code columns are never touched.
        users.rows.append({name, cellText(v.cell("users", r, "tel")), mark(cellOn(v.cell("users", r, "active")))});
    }
    sections_.append(users);
}

// Linear search that returns the first section with this heading, or null when none has it. The
// pointer points into sections_, so it stays valid as long as the report exists.
const Heron3Report::Section *Heron3Report::section(const QString &heading) const
{
    for (const Section &s : sections_)
        if (s.heading == heading)
            return &s;
    return nullptr;
}

// A fixed 24-hour pattern, so the footer does not depend on the locale.
QString Heron3Report::printedText() const { return printed_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString Heron3Report::html() const
{
    QString h;
    // The body style repeats the default font that print() and save() also set, so a viewer
    // opening the saved HTML shows the same 8 pt bold text.
    h += QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                        "<body style=\"font-family:'%2'; font-size:8pt; font-weight:bold\">")
             .arg(esc(kTitle), kFontFamily);
    h += QStringLiteral("<p style=\"font-size:16pt\">%1</p>").arg(esc(kTitle));
    for (const Section &s : sections_) {
        h += QStringLiteral("<p style=\"font-size:11pt; margin-top:10px\">%1</p>").arg(esc(s.heading));
        // Every section, table or not, is drawn as a bordered table so its cells line up.
        h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
        if (s.isTable()) {
            h += QStringLiteral("<thead><tr>");
            for (const QString &c : s.columns)
                h += QStringLiteral("<th>%1</th>").arg(esc(c));
            h += QStringLiteral("</tr></thead>");
        }
        for (const QStringList &row : s.rows) {
            h += QStringLiteral("<tr>");
            // In a settings section a one-cell line spans all three columns, underlined. Any other
            // line always gets exactly three cells, and row.value(i) fills missing ones with empty
            // text: "Test time:" with its value gets an empty third cell.
            if (!s.isTable() && row.size() == 1) {
                h += QStringLiteral("<td colspan=\"3\"><u>%1</u></td>").arg(esc(row.first()));
            } else {
                for (int i = 0; i < (s.isTable() ? row.size() : 3); ++i)
                    h += QStringLiteral("<td>%1</td>").arg(esc(row.value(i)));
            }
            h += QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }
    h += QStringLiteral("</body></html>");
    return h;
}

// Static, so the preview dialog can give its printer the same A4 landscape page before print()
// runs.
void Heron3Report::setUpPage(QPagedPaintDevice *device)
{
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

bool Heron3Report::print(QPagedPaintDevice *printer) const
{
    setUpPage(printer);
    QTextDocument doc;
    // Laying out against the printer makes font sizes and page breaks follow the printer's
    // resolution instead of the screen's.
    doc.documentLayout()->setPaintDevice(printer);
    QFont font(kFontFamily, 8, QFont::Bold);
    doc.setDefaultFont(font);
    doc.setHtml(html());

    QPainter painter(printer);
    // When painting cannot begin on the device, nothing is drawn and the caller gets false.
    if (!painter.isActive())
        return false;
    // The printable area inside the margins, in device pixels.
    const QRectF area = printer->pageLayout().paintRectPixels(printer->logicalDpiX());
    const QFontMetricsF footerMetrics(font, printer);
    // Two footer lines are reserved: one for the footer text and one as a gap above it. With a 100
    // px line and a 4000 px area, the body is 3800 px tall.
    const double footerHeight = footerMetrics.height() * 2;
    const QSizeF body(area.width(), area.height() - footerHeight);
    // Setting the page size makes the document break into body-sized pages, which is what
    // pageCount() then counts.
    doc.setPageSize(body);
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        // The device already starts on a page, so a new one is begun only from the second page on.
        if (page > 0)
            printer->newPage();
        painter.save();
        // A table that runs on to the next page has its frame drawn past the
        // page's body; nothing of it may reach the footer band or the top margin.
        painter.setClipRect(QRectF(QPointF(0, 0), body));
        // Shifts the document up by whole pages. With a 3800 px body, the second page (page = 1)
        // starts drawing at document y = 3800.
        painter.translate(0, -page * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        // In document coordinates: it limits layout drawing to this page's slice.
        context.clip = QRectF(0, page * body.height(), body.width(), body.height());
        doc.documentLayout()->draw(&painter, context);
        // Removes the clip and the shift, so the footer is drawn in page coordinates.
        painter.restore();

        // Title, when it was printed and the page, on every page.
        painter.setFont(font);
        // The last line of the area, leaving the reserved gap line between the body and the
        // footer.
        const QRectF footer(0, area.height() - footerMetrics.height(), area.width(), footerMetrics.height());
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, kTitle);
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, printedText());
        // Pages are numbered from 1.
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page: %1").arg(page + 1));
    }
    return true;
}

bool Heron3Report::save(const QString &path, QString *error) const
{
    // Made in memory and written whole beside the old file, then renamed
    // over it: a full disk leaves the old report as it was.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The whole file is first built in this buffer.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool made = false;
    // The suffix is lowercased, so ".ODT" also matches. Any other suffix, or none, gives PDF.
    if (suffix == QLatin1String("odt") || suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        QTextDocument doc;
        // The same default font as print(), set before setHtml so the layout uses it.
        doc.setDefaultFont(QFont(kFontFamily, 8, QFont::Bold));
        doc.setHtml(html());
        // Qt names the ODT format "odf".
        QTextDocumentWriter writer(&out, suffix == QLatin1String("odt") ? QByteArray("odf") : QByteArray("html"));
        made = writer.write(&doc);
    } else {
        QPdfWriter pdf(&out); // the document is complete when the writer goes
        pdf.setTitle(kTitle);
        pdf.setCreator(QStringLiteral("Aviary"));
        // Drawing coordinates are then 600 pixels per inch.
        pdf.setResolution(600);
        made = print(&pdf);
    }
    out.close();
    // An empty buffer counts as a failure even when the writer reported success, so no empty file
    // replaces an existing report.
    if (!made || out.data().isEmpty()) {
        if (error)
            *error = kCannotBeMade.arg(path);
        return false;
    }
    // Its result, and the message in error, become save's own.
    return writeFileAtomically(path, out.data(), error);
}

} // namespace aviary
