// The configuration report of the Heron3 window: what the report button
// builds from the window, its sections and marks, and the secrets it leaves
// out.
#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "Heron3Layout.h"
#include "Heron3Report.h"
#include "IsolatedSettings.h"
#include "Heron3ReportPreview.h"
#include "FileMode.h"
#include "SmallFilesystem.h"
#include "Heron3Window.h"
#include "WindowTestFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>
#include <QTemporaryDir>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace aviary;
using aviary::test::WindowTestFixture;

namespace {

class Heron3ReportTest : public WindowTestFixture<Heron3Window>
{
protected:
    Heron3ReportTest() : WindowTestFixture(Model::Heron3, QSize(1000, 700)) {}

    void SetUp() override
    {
        WindowTestFixture::SetUp();
        Heron3ReportPreview::setOpener([this](QWidget *, const Heron3Report &report) { shown.emplace(report); ++opened; });
    }
    void TearDown() override { Heron3ReportPreview::setOpener({}); }

    // The report button, as the main window forwards it.
    const Heron3Report &generate()
    {
        EXPECT_TRUE(window->offers(ConfiguratorInterface::Operation::PrintReport));
        window->printReport();
        EXPECT_TRUE(shown.has_value());
        return *shown;
    }
    static QStringList lineOf(const Heron3Report &r, const char *section, const char *caption, int nth = 0)
    {
        const Heron3Report::Section *s = r.section(QString::fromLatin1(section));
        EXPECT_NE(s, nullptr) << section;
        for (const QStringList &line : s ? s->rows : QList<QStringList>())
            if (line.value(0) == QLatin1String(caption) && nth-- == 0)
                return line;
        ADD_FAILURE() << section << " has no line " << caption;
        return {};
    }

    test::IsolatedSettings settings;
    std::optional<Heron3Report> shown;
    int opened = 0;
};

TEST_F(Heron3ReportTest, SectionsInOrderWithEveryTableRow)
{
    open();
    const Heron3Report &r = generate();
    EXPECT_EQ(opened, 1);
    QStringList headings;
    for (const auto &s : r.sections())
        headings << s.heading;
    EXPECT_EQ(headings, (QStringList{"General setings", "Inputs", "Outputs", "Comunications", "SMS to USER",
                                     "DIALING to USER", "Status Events", "Users"}));
    EXPECT_EQ(r.section("Inputs")->rows.size(), 8);
    EXPECT_EQ(r.section("Outputs")->rows.size(), 6);
    EXPECT_EQ(r.section("Status Events")->rows.size(), 12);
    EXPECT_EQ(r.section("Users")->rows.size(), 40);
    EXPECT_EQ(r.section("Inputs")->columns,
              (QStringList{"Zn", "Zn Name", "Alarm", "Restore", "Definition", "Type", "Alarm Code", "Alarm Text",
                           "Restore Code", "Restore Text", "Speed", "Repeat"}));
    EXPECT_EQ(r.section("Users")->columns, (QStringList{"ID", "USER TEL.", "Active"}));
    EXPECT_EQ(lineOf(r, "General setings", "Account Number:"), (QStringList{"Account Number:", "0000 hex"}));
    EXPECT_EQ(lineOf(r, "General setings", "Test time:"), (QStringList{"Test time:", "13:00"}));
    EXPECT_EQ(lineOf(r, "Comunications", "Priority 4"), (QStringList{"Priority 4", "DIAL USER"}));
    EXPECT_EQ(r.section("Outputs")->rows[5], (QStringList{"6", "OUT6", "PGM"}));
}

TEST_F(Heron3ReportTest, MarksFollowWhatTheWindowShowsNow)
{
    open();
    FixedTableModel *zones = grid("DBGrid1")->tableModel();
    zones->setValue(1, "Alarm", true);
    zones->setValue(1, "Restore", false);
    zones->setValue(1, "Code", "1F0");
    child<QCheckBox>("CheckBox4")->setChecked(true); // SMS to CMS Tel.2
    edit(16)->setText("37060000002");
    edit(18)->setText("192");
    edit(21)->setText("7");
    child<QCheckBox>("CheckBox2")->setChecked(true);

    Heron3Report first = generate();
    const QStringList zone2 = first.section("Inputs")->rows[1];
    EXPECT_EQ(zone2[2], Heron3Report::kTicked) << "Alarm";
    EXPECT_EQ(zone2[3], Heron3Report::kEmpty) << "Restore";
    EXPECT_EQ(zone2[6], "1F0");
    EXPECT_EQ(zone2[8], "1F0") << "one code, printed as alarm and restore code";
    EXPECT_EQ(lineOf(first, "Comunications", "TEL2:"), (QStringList{"TEL2:", "37060000002", Heron3Report::kTicked}));
    EXPECT_EQ(lineOf(first, "Comunications", "Remote IP 1:"), (QStringList{"Remote IP 1:", "192.0.0.7", Heron3Report::kTicked}));

    // Generated again after Tel.2 is unchecked: no ticked box is left from before.
    child<QCheckBox>("CheckBox4")->setChecked(false);
    child<QCheckBox>("CheckBox2")->setChecked(false);
    zones->setValue(1, "Alarm", false);
    const Heron3Report &second = generate();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(lineOf(second, "Comunications", "TEL2:").value(2), Heron3Report::kEmpty);
    for (const char *section : {"General setings", "Comunications", "SMS to USER", "DIALING to USER", "Inputs"})
        for (const QStringList &line : second.section(QString::fromLatin1(section))->rows)
            EXPECT_FALSE(line.contains(Heron3Report::kTicked)) << section << " " << line.join('|').toStdString();
}

TEST_F(Heron3ReportTest, SecretsAreNotPrinted)
{
    open();
    edit(12)->setText("4826");           // PIN
    edit(17)->setText("Qz81Xk");         // SMS password towards the CMS
    edit(10)->setText("Wv72Jm");         // SMS remote control password
    edit(27)->setText("Lp63Hn");         // data crypting password
    edit(8)->setText("gP5w!");           // GPRS password
    FixedTableModel *users = grid("DBGrid4")->tableModel();
    users->setValue(0, "User_Code", "7391");
    users->setValue(12, "User_Code", "5062");

    const Heron3Report &r = generate();
    EXPECT_EQ(lineOf(r, "Comunications", "Password:"), (QStringList{"Password:", "*****"}));
    const QString html = r.html();
    for (const char *secret : {"4826", "Qz81Xk", "Wv72Jm", "Lp63Hn", "gP5w", "7391", "5062"})
        EXPECT_FALSE(html.contains(QLatin1String(secret))) << secret;
}

// Users are named as the window's "Type" column names them.
TEST_F(Heron3ReportTest, UsersAreNumberedAsTheWindowShowsThem)
{
    open();
    const Heron3Report &r = generate();
    const QList<QStringList> &rows = r.section("Users")->rows;
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows[0].value(0), "Master");
    EXPECT_EQ(rows[1].value(0), "USER 2");
    EXPECT_EQ(rows[39].value(0), "USER 40");
}

// The printed pages: the tables stay out of the top margin and of the band
// above the footer, also where a table runs on to the next page.
TEST_F(Heron3ReportTest, TablesStayOutOfTheMarginsAndTheFooterBand)
{
    open();
    QTemporaryDir out;
    const QString pdf = out.filePath("r.pdf");
    ASSERT_TRUE(generate().save(pdf));
    // 100 dpi, grey: the frames are thin lines, light once rastered.
    constexpr double dpi = 100;
    QProcess raster;
    raster.start("pdftoppm", {"-r", QString::number(dpi), "-gray", pdf, out.filePath("page")});
    if (!raster.waitForStarted(5000))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    ASSERT_TRUE(raster.waitForFinished(30000));
    const QStringList pages = QDir(out.path()).entryList({"page*.pgm"}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 3);
    // A4 landscape, margins of 10 mm, the footer two lines of 8 point type
    // high (its text in the lower one).
    const double margin = 10.0 / 25.4 * dpi;
    QImage probe(10, 10, QImage::Format_RGB32);
    probe.setDotsPerMeterX(qRound(dpi / 0.0254));
    probe.setDotsPerMeterY(qRound(dpi / 0.0254));
    const double line = QFontMetricsF(QFont("Arial", 8, QFont::Bold), &probe).height();
    const auto inkIn = [](const QImage &page, double from, double to) {
        int ink = 0;
        for (int y = int(std::ceil(from)); y < int(to); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 200;
        return ink;
    };
    for (const QString &name : pages) {
        const QImage page(out.filePath(name));
        ASSERT_FALSE(page.isNull()) << name.toStdString();
        const double bodyEnd = page.height() - margin - 2 * line;
        EXPECT_EQ(inkIn(page, 1, margin - 1), 0) << name.toStdString() << ": the top margin";
        EXPECT_EQ(inkIn(page, bodyEnd + 1, page.height() - margin - line - 1), 0) << name.toStdString() << ": above the footer";
        EXPECT_GT(inkIn(page, page.height() - margin - line, page.height() - margin), 0) << name.toStdString() << ": the footer";
    }
}

// Written as the command line writes it: a real PDF, ODF text and HTML.
TEST_F(Heron3ReportTest, SavesPdfOdfAndHtml)
{
    open();
    QTemporaryDir out;
    const Heron3Report &r = generate();
    for (const char *name : {"r.pdf", "r.odt", "r.html"}) {
        const QString path = out.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(r.save(path, &error)) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(8);
        if (QByteArray(name).endsWith(".pdf"))
            EXPECT_TRUE(head.startsWith("%PDF-"));
        else if (QByteArray(name).endsWith(".odt"))
            EXPECT_TRUE(head.startsWith("PK")) << "a zip container";
        else
            EXPECT_TRUE(f.readAll().contains("Heronv3 configuration report"));
    }
    EXPECT_FALSE(r.save(out.filePath("missing/folder/r.pdf")));
}

// A report is made whole before it is written, beside the old file and
// renamed over it: on a full disk saving fails and the old report stays.
// A new report file is its owner's alone (it names telephone numbers and
// addresses); one saved over keeps its mode.
TEST_F(Heron3ReportTest, SavingFailsWholeOnAFullDiskAndANewFileIsTheOwnersAlone)
{
    open();
    const Heron3Report &r = generate();
    QTemporaryDir out;
    const QString fresh = out.filePath("fresh.pdf");
    ASSERT_TRUE(r.save(fresh));
    EXPECT_EQ(fileMode(fresh), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(fresh, shared));
    ASSERT_TRUE(r.save(fresh));
    EXPECT_EQ(fileMode(fresh), shared);

    SmallFilesystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    for (const char *name : {"r.pdf", "r.html", "r.odt"}) {
        SCOPED_TRACE(name);
        const QString target = fs.filePath(QString::fromLatin1(name));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        QString error;
        EXPECT_FALSE(r.save(target, &error));
        EXPECT_TRUE(error.contains("disk full")) << error.toStdString();
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old report");
        QFile::remove(target);
    }
}

// The report of a new window, filled from the default configuration the
// build makes, prints OUT6 as "PGM" and nowhere "ERROR".
TEST_F(Heron3ReportTest, AnUntouchedConfigurationPrintsNoError)
{
    QFile staged(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    writeDefaultFile("Heronv3_Default.ncfg", staged.readAll());
    open();
    const Heron3Report &r = generate();
    EXPECT_EQ(r.section("Outputs")->rows.value(5).value(2), "PGM");
    EXPECT_FALSE(r.html().contains("ERROR"));
}

// The real preview: fitted to the page, its pages drawn from the report, and
// a save action that writes the file the installer names (PDF by default).
TEST_F(Heron3ReportTest, PreviewDialogShowsThePagesAndSaves)
{
    Heron3ReportPreview::setOpener({});
    QTemporaryDir out;
    ui.fileAnswers << out.filePath("saved.pdf");
    open();
    int pages = -1;
    bool fitted = false;
    bool saved = false;
    bool wasPreview = false;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(modal)) {
            wasPreview = true;
            if (auto *preview = dialog->findChild<QPrintPreviewWidget *>()) {
                preview->updatePreview();
                pages = preview->pageCount();
                fitted = preview->zoomMode() == QPrintPreviewWidget::FitInView;
            }
            if (auto *toolBar = dialog->findChild<QToolBar *>())
                for (QAction *action : toolBar->actions())
                    if (action->text() == "Save...") {
                        action->trigger();
                        saved = true;
                    }
        }
        if (modal)
            modal->close(); // never left waiting
    });
    window->printReport();
    ASSERT_TRUE(wasPreview);
    EXPECT_GE(pages, 2);
    EXPECT_TRUE(fitted);
    ASSERT_TRUE(saved) << "no save action";
    QFile f(out.filePath("saved.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    EXPECT_EQ(ui.count(test::RecordingModalUi::Call::SaveFile), 1);
}

} // namespace
