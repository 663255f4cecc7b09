// The Osprey window: its pages and rules, reading an image with bus
// modules, zone bindings and the zone settings dialog.
#include "Codec.h"
#include "FakeClock.h"
#include "LayoutTesting.h"
#include "OspreyLayout.h"
#include "OspreyModules.h"
#include "PageTree.h"
#include "OspreyZoneDialog.h"
#include "OspreyWindow.h"
#include "TestPrinters.h"
#include "WindowTestFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <QFile>
#include <atomic>

using namespace aviary;

namespace {

class OspreyWindowTest : public test::WindowTestFixture<OspreyWindow>
{
protected:
    OspreyWindowTest() : WindowTestFixture(Model::Osprey, QSize(1100, 700)) {}

    FixedTableModel *zones() { return grid("DBGrid1")->tableModel(); }
    FixedTableModel *modules() { return grid("DBGrid5")->tableModel(); }
    QString zoneModule(int row) { return zones()->value(row, "Zn_Module").toString(); }
    // Sets a zone's field as the grid's cell editor does.
    void type(const QString &gridName, int row, const QString &field, const QVariant &value)
    {
        FixedTableModel *m = grid(gridName)->tableModel();
        m->setData(m->index(row, m->columnOf(field)), value, Qt::EditRole);
    }
    // The cell editor a grid has open.
    static QLineEdit *openEditor(ConfigGrid *g)
    {
        for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    void read(const QByteArray &image)
    {
        feed("\r\nCFGDATASEND");
        feed(frameOf(image));
        ASSERT_TRUE(ui.messages().contains("Configuration was received")) << ui.messages().join('|').toStdString();
    }
    // An image with an 8-zone expansion in bus-module row 1 (module 2) and a
    // wireless expansion in row 2 (module 3); zone 3 on the expansion's input
    // 3, zone 5 on the panel's input 4, zone 9 on the wireless input 32.
    static QByteArray modulesImage()
    {
        QByteArray image = test::WindowTestFixture<OspreyWindow>::imageOf(ospreyLayout(), ospreyLayout().defaults());
        const QByteArray serials = QByteArray::fromHex("34001A2B" "3B00C0DE");
        image.replace(osprey::kModuleSerialOffset + 4, serials.size(), serials);
        const struct {
            int zone, module, input;
        } bindings[] = {{3, 2, 3}, {5, 1, 4}, {9, 3, 32}};
        for (const auto &b : bindings) {
            image[osprey::kZoneModuleOffset + b.zone - 1] = char(b.module);
            image[osprey::kZoneInputOffset + b.zone - 1] = char(b.input);
        }
        return image;
    }
};

TEST_F(OspreyWindowTest, TreeOfElevenPagesAndTheHiddenPriorities)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Osprey configuration");
    auto *tree = child<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    const struct {
        const char *text;
        const char *page;
    } nodes[] = {{"Inputs", "GroupBox5"},          {"Outputs", "GroupBox3"},     {"System Options", "GroupBox15"},
                 {"Users", "GroupBox13"},          {"GPRS to CMS", "GroupBox7"}, {"SMS to CMS", "GroupBox4"},
                 {"CSD to CMS", "GroupBox11"},     {"SMS to User", "GroupBox6"}, {"Dial to User", "GroupBox9"},
                 {"Status Event Summary", "GroupBox12"}, {"Bus Modules", "GroupBox18"}};
    ASSERT_EQ(root->childCount(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(root->child(i)->text(0), nodes[i].text);
        tree->setCurrentItem(root->child(i));
        window->showSelectedPage();
        EXPECT_TRUE(child<QGroupBox>(nodes[i].page)->isVisible()) << nodes[i].page;
        EXPECT_FALSE(child<QGroupBox>("GroupBox2")->isVisible());
    }
    tree->setCurrentItem(root);
    window->showSelectedPage();
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox5")->isVisible());
}

TEST_F(OspreyWindowTest, FieldChecksOfTheBoxes)
{
    open();
    const struct {
        int edit;
        const char *typed;
        const char *left;
    } cases[] = {
        {4, "10", "30"},      {4, "2500", "2000"},  {4, "", "30"},      {4, "45", "45"},
        {17, "12345", "680975"}, {36, "12345", "680975"}, {10, "12345", "680975"}, {10, "abcdef", "abcdef"},
        {27, "12345", "12345"}, {2, "AB", "0000"},     {13, "70000", "65535"}, {26, "300", "255"},
        {15, "", "0"},        {29, "", "0"},
    };
    for (const auto &c : cases) {
        QLineEdit *box = edit(c.edit);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete); // typed, not put there by the program
        QTest::keyClicks(box, c.typed);
        leave(box);
        EXPECT_EQ(box->text(), c.left) << "Edit" << c.edit << " " << c.typed;
    }
    // Typing keeps digits only in number boxes.
    edit(35)->clear();
    edit(35)->setFocus();
    QTest::keyClicks(edit(35), "4x2");
    EXPECT_EQ(text(35), "42");
    for (int n : {12, 8, 27, 17, 36, 10})
        EXPECT_EQ(edit(n)->echoMode(), QLineEdit::Password) << n;
}

TEST_F(OspreyWindowTest, DataProtocolForcesTheTransportOptions)
{
    open();
    auto *protocol = child<QComboBox>("ComboBox9");
    auto *toNext = child<QCheckBox>("CheckBox1");
    auto *online = child<QCheckBox>("CheckBox12");
    auto *transport = child<QComboBox>("ComboBox10");

    protocol->setCurrentIndex(osprey::kNrv04);
    toNext->setChecked(true);
    protocol->setCurrentIndex(osprey::kAkc);
    EXPECT_EQ(transport->currentText(), "UDP");
    EXPECT_FALSE(transport->isEnabled());
    EXPECT_TRUE(online->isChecked());
    EXPECT_FALSE(online->isEnabled());
    EXPECT_FALSE(toNext->isChecked());
    EXPECT_FALSE(toNext->isEnabled());

    protocol->setCurrentIndex(osprey::kNrv01);
    EXPECT_FALSE(online->isChecked());
    EXPECT_FALSE(online->isEnabled());
    EXPECT_EQ(transport->currentText(), "TCP ");
    EXPECT_FALSE(transport->isEnabled());
    EXPECT_TRUE(toNext->isEnabled());

    protocol->setCurrentIndex(osprey::kNrv03);
    EXPECT_TRUE(transport->isEnabled());
    EXPECT_TRUE(online->isChecked());
}

TEST_F(OspreyWindowTest, ZoneDefinitionSetsCodeTextsAndFlags)
{
    open();
    // Zone 5 with empty texts gets the "fire" code and texts of its own.
    zones()->setValue(4, "Alarm_Text", QString());
    zones()->setValue(4, "Restore_Text", QString());
    zones()->setValue(4, "Alarm", false);
    zones()->setValue(4, "Restore", false);
    type("DBGrid1", 4, "Zn_Def", "fire");
    EXPECT_EQ(zones()->value(4, "Code").toString(), "110");
    EXPECT_EQ(zones()->value(4, "Zn_Def").toString(), "fire");
    EXPECT_TRUE(zones()->value(4, "Alarm").toBool());
    EXPECT_TRUE(zones()->value(4, "Restore").toBool());
    EXPECT_EQ(zones()->value(4, "Alarm_Text").toString(), "Input 5 Alarm");
    EXPECT_EQ(zones()->value(4, "Restore_Text").toString(), "Input 5 Restore");

    // A STAY definition keeps the code; texts already there stay.
    zones()->setValue(1, "Code", "1A3");
    type("DBGrid1", 1, "Zn_Def", "interior STAY");
    EXPECT_EQ(zones()->value(1, "Code").toString(), "1A3");
    EXPECT_EQ(zones()->value(1, "Alarm_Text").toString(), "Zn2 Alarm");
    EXPECT_TRUE(zones()->value(1, "Alarm").toBool());
    EXPECT_TRUE(zones()->value(1, "Restore").toBool());

    // Codes of another length are stored as "000".
    type("DBGrid1", 2, "Code", "12");
    EXPECT_EQ(zones()->value(2, "Code").toString(), "000");
    type("DBGrid1", 2, "Code", "1A3");
    EXPECT_EQ(zones()->value(2, "Code").toString(), "1A3");
}

TEST_F(OspreyWindowTest, BackspaceEditsAZoneCodeButNotAnEventCode)
{
    open();
    const struct {
        const char *grid;
        const char *field;
        int key;
        const char *after;
    } cases[] = {{"DBGrid1", "Code", kPageInputs, "00"}, {"DBGrid2", "Event_Code", kPageEvents, "000"}};
    for (const auto &c : cases) {
        window->pageTree().selectKey(c.key);
        ConfigGrid *g = grid(c.grid);
        const QModelIndex index = cell(c.grid, 0, c.field);
        g->setCurrentIndex(index);
        g->edit(index);
        QLineEdit *editor = openEditor(g);
        ASSERT_NE(editor, nullptr) << c.grid;
        editor->setText("000");
        editor->end(false);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_G); // not a code character
        EXPECT_EQ(editor->text(), c.after) << c.grid;
        g->discardOpenEditor();
    }
}

TEST_F(OspreyWindowTest, UserCodesAreNeverShownInClear)
{
    open();
    const QModelIndex code = cell("DBGrid4", 0, "User_Code");
    EXPECT_EQ(code.data(Qt::DisplayRole).toString(), "****"); // the master's 9046
    window->pageTree().selectKey(kPageUsers);
    ConfigGrid *users = grid("DBGrid4");
    users->setCurrentIndex(code);
    users->edit(code);
    QLineEdit *editor = openEditor(users);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    users->discardOpenEditor();

    const QModelIndex tel = cell("DBGrid4", 1, "User_Tel");
    users->setCurrentIndex(tel);
    users->edit(tel);
    editor = openEditor(users);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "12ab3");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "12");
    users->discardOpenEditor();
}

TEST_F(OspreyWindowTest, ReadingFillsTheBusModulesAndTheModuleInputList)
{
    open();
    feed("\rVerID:1.05\r");
    EXPECT_EQ(host->version, "1.05");
    read(modulesImage());

    const struct {
        int row;
        const char *hardware, *inputs, *outputs;
    } rows[] = {{0, "1.05", "6", "6"}, {1, "Elm 8-Zone Expansion", "8", "1"}, {2, "Fir Wireless Expansion", "32", "16"}};
    for (const auto &r : rows) {
        EXPECT_EQ(modules()->value(r.row, "Module_HW").toString(), r.hardware) << r.row;
        EXPECT_EQ(modules()->value(r.row, "Module_Zn").toString(), r.inputs) << r.row;
        EXPECT_EQ(modules()->value(r.row, "Module_PGM").toString(), r.outputs) << r.row;
    }
    EXPECT_EQ(modules()->value(1, "Module_SN").toString(), "34001A2B");

    const QStringList list = zones()->column(zones()->columnOf("Zn_Module")).items;
    ASSERT_EQ(list.size(), 1 + 6 + 8 + 32);
    EXPECT_EQ(list[0], "N/A");
    EXPECT_EQ(list[4], "00000000 ,1.05 ,Zn-4");
    EXPECT_EQ(list[9], "34001A2B ,Elm 8-Zone Expansion ,Zn-3");
    EXPECT_EQ(zoneModule(2), list[9]);
    EXPECT_EQ(zoneModule(4), list[4]);
    EXPECT_EQ(zoneModule(8), "3B00C0DE ,Fir Wireless Expansion ,Zn-32");
    EXPECT_EQ(zoneModule(0), "N/A");

    // The Module cell's list: the module inputs, twenty rows at a time.
    window->pageTree().selectKey(kPageInputs);
    ConfigGrid *g = grid("DBGrid1");
    const QModelIndex moduleCell = cell("DBGrid1", 1, "Zn_Module");
    g->setCurrentIndex(moduleCell);
    g->edit(moduleCell);
    QComboBox *editor = nullptr;
    for (QComboBox *c : g->viewport()->findChildren<QComboBox *>())
        editor = c->isVisible() ? c : editor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->count(), list.size());
    EXPECT_EQ(editor->itemText(38), "3B00C0DE ,Fir Wireless Expansion ,Zn-24");
    EXPECT_EQ(editor->maxVisibleItems(), 20);
    g->discardOpenEditor();

    // Written back as they came.
    const std::optional<QByteArray> written = window->imageFromControls();
    ASSERT_TRUE(written);
    EXPECT_EQ(uint8_t(written->at(osprey::kZoneModuleOffset + 8)), 3);
    EXPECT_EQ(uint8_t(written->at(osprey::kZoneInputOffset + 8)), 32);
}

// The Module column holds the longest module input from the start: a read or
// an assignment that brings one does not widen it and push the others aside.
TEST_F(OspreyWindowTest, TheModuleColumnHoldsAnyModuleInputFromTheStart)
{
    open();
    window->pageTree().selectKey(kPageInputs);
    ConfigGrid *g = grid("DBGrid1");
    const int column = zones()->columnOf("Zn_Module");
    const int before = g->columnWidth(column);
    read(modulesImage());
    EXPECT_EQ(g->columnWidth(column), before);
    EXPECT_GT(before, g->fontMetrics().horizontalAdvance(zoneModule(8))) << zoneModule(8).toStdString();
}

TEST_F(OspreyWindowTest, AnInputAnotherZoneUsesIsRefused)
{
    open();
    read(modulesImage());
    const QString panel4 = zoneModule(4);
    const QString before = zoneModule(0);
    type("DBGrid1", 0, "Zn_Module", panel4.toLower()); // letter case does not matter
    EXPECT_EQ(zoneModule(0), before);
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_EQ(ui.messages().last(), panel4.toLower() + " Input Already Used On Zn5");

    // A free input is taken; "N/A" is always accepted.
    const QString panel1 = zones()->column(zones()->columnOf("Zn_Module")).items[1];
    const qsizetype shown = ui.messages().size();
    type("DBGrid1", 0, "Zn_Module", panel1);
    EXPECT_EQ(zoneModule(0), panel1);
    type("DBGrid1", 4, "Zn_Module", "N/A");
    type("DBGrid1", 2, "Zn_Module", "N/A");
    EXPECT_EQ(zoneModule(4), "N/A");
    EXPECT_EQ(zoneModule(2), "N/A");
    EXPECT_EQ(ui.messages().size(), shown);
    const std::optional<QByteArray> written = window->imageFromControls();
    ASSERT_TRUE(written);
    EXPECT_EQ(uint8_t(written->at(osprey::kZoneModuleOffset + 0)), 1);
    EXPECT_EQ(uint8_t(written->at(osprey::kZoneInputOffset + 0)), 1);
    EXPECT_EQ(uint8_t(written->at(osprey::kZoneModuleOffset + 4)), 0);
}

TEST_F(OspreyWindowTest, ZoneDialogFollowsTheCurrentZoneAndGoesThroughTheRules)
{
    open();
    read(modulesImage());
    window->pageTree().selectKey(kPageInputs);
    ConfigGrid *g = grid("DBGrid1");
    g->setCurrentIndex(cell("DBGrid1", 2, "Alarm_Text"));
    window->openZoneDialog();
    OspreyZoneDialog *dialog = window->zoneDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog->windowTitle(), "Zone 3 Settings");
    auto *modulesList = dialog->findChild<QComboBox *>("ZnModList");
    ASSERT_NE(modulesList, nullptr);
    EXPECT_EQ(modulesList->count(), 1 + 6 + 8 + 32);
    EXPECT_EQ(modulesList->currentText(), zoneModule(2));

    g->setCurrentIndex(cell("DBGrid1", 6, "Code"));
    EXPECT_EQ(dialog->windowTitle(), "Zone 7 Settings");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("DBEdit5")->text(), "Zn7 Alarm");

    // The definition through the dialog runs the definition rule on zone 7.
    auto *definition = dialog->findChild<QComboBox *>("ZnDefList");
    definition->setCurrentIndex(definition->findText("fire"));
    emit definition->activated(definition->currentIndex());
    EXPECT_EQ(zones()->value(6, "Code").toString(), "110");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("DBEdit3")->text(), "110");

    // Zone 5's input refused from the dialog: the list shows what zone 7 kept.
    const int used = modulesList->findText(zoneModule(4));
    modulesList->setCurrentIndex(used);
    emit modulesList->activated(used);
    EXPECT_EQ(ui.messages().last(), zoneModule(4) + " Input Already Used On Zn5");
    EXPECT_EQ(modulesList->currentText(), zoneModule(6));
    EXPECT_NE(zoneModule(6), zoneModule(4));

    // Opened again: the same dialog on the zone now current.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    g->setCurrentIndex(cell("DBGrid1", 0, "Zone_ID"));
    window->openZoneDialog();
    EXPECT_EQ(window->zoneDialog(), dialog);
    EXPECT_EQ(dialog->windowTitle(), "Zone 1 Settings");
}

TEST_F(OspreyWindowTest, AModuleNumberAbove16ShowsNotAvailableAndIsLogged)
{
    open();
    QByteArray image = modulesImage();
    image[osprey::kZoneModuleOffset + 3] = char(17);
    image[osprey::kZoneInputOffset + 3] = char(2);
    read(image);
    EXPECT_EQ(zoneModule(3), "N/A");
    EXPECT_EQ(zoneModule(2), "34001A2B ,Elm 8-Zone Expansion ,Zn-3");
    const QStringList notes = host->log.filter("Zn4");
    ASSERT_EQ(notes.size(), 1) << host->log.join('|').toStdString();
    EXPECT_TRUE(notes[0].contains("module 17")) << notes[0].toStdString();
    EXPECT_TRUE(host->log.filter("Zn3").isEmpty());
}

TEST_F(OspreyWindowTest, ADamagedSecondPartChangesNothing)
{
    open();
    const ConfigValue before = window->collectValue();
    QByteArray frame = frameOf(modulesImage());
    frame[4098 + 100] = char(frame[4098 + 100] ^ 0x5A);
    feed("\r\nCFGDATASEND");
    feed(frame);
    EXPECT_TRUE(ui.messages().contains("Invalid Data"));
    EXPECT_EQ(window->collectValue(), before);
}

// ---- the write in three acknowledged parts ----------------------------------------

constexpr int kLeave = 8;        // "\n\rexit\n\r"
constexpr int kAnnouncement = 10; // "\n\rCFGDATA" and the part byte
constexpr int kPart = 4098;      // 4096 scrambled bytes and their checksum
constexpr int kPartStep = kAnnouncement + kPart;
// The bytes on the line once part k has gone out whole.
constexpr int endOfPart(int k) { return kLeave + k * kPartStep; }

class OspreyWriteTest : public OspreyWindowTest
{
protected:
    // Write Device as the program runs it. answers[k - 1] is what the device
    // says once part k is in (nothing when the list ends or the entry is
    // empty); it reaches the byte handler on this thread before the sending
    // thread looks for it, so no wait can run out first.
    void writeAndWait(const QList<QByteArray> &answers)
    {
        std::atomic<int> sent{0};
        host->line.onWrite = [this, &sent, answers](const QByteArray &bytes) {
            sent += int(bytes.size());
            for (int k = 1; k <= answers.size(); ++k)
                if (sent == endOfPart(k) && !answers[k - 1].isEmpty())
                    QMetaObject::invokeMethod(window.get(), [this, a = answers[k - 1]] { feed(a); },
                                              Qt::BlockingQueuedConnection);
        };
        window->writeDevice();
        ASSERT_EQ(host->cfgThreadStarts, 1) << ui.messages().join('|').toStdString();
        EXPECT_FALSE(host->transferCommandsEnabled);
        EXPECT_TRUE(host->progressShown);
        EXPECT_EQ(host->progressMaximum, 12336);
        // Nothing goes out on the UI thread: the window stays free meanwhile.
        EXPECT_TRUE(host->line.writes.isEmpty());
        runConfigSendStep();
        host->line.onWrite = nullptr;
        EXPECT_TRUE(host->cfgStop) << "the step ends its thread";
        EXPECT_FALSE(host->progressShown);
    }
    // Part k as it went out: its announcement, its bytes descrambled, its checksum.
    struct SentPart {
        QByteArray announcement, plain;
        bool checksumOverScrambled = false;
    };
    SentPart sentPart(const QByteArray &line, int k)
    {
        const int at = kLeave + (k - 1) * kPartStep;
        SentPart p;
        p.announcement = line.mid(at, kAnnouncement);
        QByteArray scrambled = line.mid(at + kAnnouncement, 4096);
        p.checksumOverScrambled = ImageFrame::readLe16(line.constData() + at + kAnnouncement + 4096)
                                  == Crc16(reinterpret_cast<const uint8_t *>(scrambled.constData()), 4096);
        p.plain = scrambled;
        DescrambleImage(reinterpret_cast<uint8_t *>(p.plain.data()), 4096, key().constData(), int(key().size()));
        return p;
    }
};

TEST_F(OspreyWriteTest, ThreeAnnouncedPartsEachAcknowledged)
{
    open();
    EXPECT_TRUE(window->offers(ConfiguratorInterface::Operation::WriteDevice));
    EXPECT_TRUE(window->offers(ConfiguratorInterface::Operation::ConfigSendStep));
    edit(2)->setText("12F0");
    type("DBGrid6", 2, "P_Name", "Garage");
    const std::optional<QByteArray> shown = window->imageFromControls();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->size(), 12288);

    // The line moves the bar by every byte it sends (on the sending thread).
    std::atomic<int> onTheLine{0};
    host->line.setProgressCallback([&onTheLine](int bytes) { onTheLine += bytes; });
    writeAndWait({"\r\nCfgOK\r\n", "\r\nCfgOK\r\n", "\r\nCfgOK\r\n"});
    host->line.setProgressCallback(nullptr);
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    EXPECT_EQ(host->receiveClears, 1);
    EXPECT_EQ(onTheLine + host->progressAdvanced, 12332) << "every byte sent moves the bar, once";

    const QByteArray line = host->line.sent();
    ASSERT_EQ(line.size(), endOfPart(3));
    EXPECT_EQ(line.left(kLeave), QByteArray("\n\rexit\n\r"));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const SentPart p = sentPart(line, k);
        EXPECT_EQ(p.announcement.toHex(' '), QByteArray("0a 0d 43 46 47 44 41 54 41 0") + char('1' + k));
        EXPECT_EQ(p.plain, shown->mid((k - 1) * 4096, 4096));
        EXPECT_TRUE(p.checksumOverScrambled);
    }
}

TEST_F(OspreyWriteTest, AFailedPartEndsTheWriteAndTheLogNamesIt)
{
    const struct {
        const char *name;
        QList<QByteArray> answers;
        QStringList messages;
        int failedPart;
        const char *failure; // how the log line begins
    } cases[] = {
        // Part 3 went out whole: the device may hold it although it said nothing.
        {"acknowledged 1 and 2, then silence", {"\r\nCfgOK\r\n", "\r\nCfgOK\r\n"}, {"Device Not Responding"}, 3,
         "Part 3 of the configuration was not confirmed"},
        {"WRITEERROR after part 2", {"\r\nCfgOK\r\n", "\r\nWRITEERROR\r\n"}, {"Write ERROR", "Write Error"}, 2,
         "Part 2 of the configuration was not written"},
        {"WRITEERROR after part 1", {"\r\nWRITEERROR\r\n"}, {"Write ERROR", "Write Error"}, 1,
         "Part 1 of the configuration was not written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        host.reset(); // the main window goes before the next one registers
        host = std::make_unique<test::FakeHost>(dataDir.path());
        ui.calls.clear();
        open();
        test::FakeClock clock(1000, 25); // the 2000 ms of a silence pass in a moment
        host->writeClock = &clock;
        writeAndWait(c.answers);
        host->writeClock = nullptr;
        EXPECT_EQ(ui.messages(), c.messages);
        EXPECT_EQ(host->line.sent().size(), endOfPart(c.failedPart)) << "no part after the failed one";
        const QString failure = QString::fromLatin1(c.failure);
        EXPECT_TRUE(std::any_of(host->log.cbegin(), host->log.cend(),
                                [&failure](const QString &l) { return l.startsWith(failure); }))
            << host->log.join('|').toStdString();
        if (c.messages.first() == "Write ERROR") {
            EXPECT_EQ(ui.calls.first().buttons, test::RecordingModalUi::Ok);
            EXPECT_TRUE(host->log.contains("Write ERROR..."));
        }
    }
}

TEST_F(OspreyWriteTest, ClosingTheWindowEndsAWaitingWrite)
{
    open();
    host->windowGoing = true; // as the main window does when the window closes
    writeAndWait({});
    EXPECT_EQ(host->line.sent().size(), endOfPart(1)) << "the wait for part 1 was given up";
    // No message about a device that was not asked to the end.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
}

TEST_F(OspreyWindowTest, PanelClockOnTheMainPage)
{
    open();
    auto *page = child<QGroupBox>("GroupBox1");
    ASSERT_NE(window->panelClock(), nullptr);
    EXPECT_EQ(page->findChild<QPushButton *>("Button1")->text(), "Set Panel Timer");
    EXPECT_EQ(page->findChild<QLabel *>("Label39")->text(), "Panel Time:");
    EXPECT_EQ(window->findChildren<QLabel *>("Label34").size(), 1);

    window->findChild<QTimer *>("Timer2")->stop();
    page->findChild<QPushButton *>("Button2")->click();
    EXPECT_EQ(host->line.sent(), QByteArray("\rGetTimer"));
    feed("\r\nSystemTime");
    feed(QByteArray::fromHex("1F02030E0509")); // 31 02 03 14 05 09
    EXPECT_EQ(page->findChild<QLabel *>("Label34")->text(), "31/02/03 14:05:09");
}

} // namespace

// A new window with the default configuration the build makes shows the
// form's defaults: no "ERROR" in the partitions of zones 7 to 32 or in OUT6.
TEST_F(OspreyWindowTest, ANewWindowShowsTheFormDefaults)
{
    QFile staged(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Osprey_Default.ncfg"));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    writeDefaultFile("Osprey_Default.ncfg", staged.readAll());
    open();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    EXPECT_EQ(grid("DBGrid3")->tableModel()->value(5, "Out_Def"), "PGM");
    for (int zone = 0; zone < osprey::kZoneRows; ++zone)
        EXPECT_EQ(zones()->value(zone, "Partition"), zone < 6 ? "1" : "0") << zone;
    EXPECT_FALSE(window->collectValue().dump().contains("ERROR")) << window->collectValue().dump().toStdString();
}

// A status text takes 16 typed characters; a longer one from the device is
// shown and kept whole.
TEST_F(OspreyWindowTest, StatusTextsTakeSixteenTypedCharacters)
{
    open();
    FixedTableModel *events = grid("DBGrid2")->tableModel();
    type("DBGrid2", 3, "Status_Text", QStringLiteral("Twenty characters!!!"));
    EXPECT_EQ(events->value(3, "Status_Text"), "Twenty character");

    ConfigValue value = ospreyLayout().defaults();
    value.setCell("events", 4, "statusText", QStringLiteral("Twenty characters!!!"));
    read(imageOf(ospreyLayout(), value));
    EXPECT_EQ(events->value(4, "Status_Text"), "Twenty characters!!!");
    const std::optional<QByteArray> written = window->imageFromControls();
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->mid(3072 + 21 * 4, 21), QByteArray("Twenty characters!!!\0", 21));
}

TEST_F(OspreyWindowTest, EveryFieldAtTheTopOfItsWidthSurvivesReadAndWrite)
{
    // Values beyond what a box lets one type are shown whole and written back unchanged.
    open();
    host->version = QStringLiteral("2.10");
    ConfigValue top = aviary::testing::topOfWidth(ospreyLayout());
    // A phone slot is shown only with a terminator in its first 17 bytes:
    // the longest number a read shows has 16 digits.
    for (const FieldDescriptor &f : ospreyLayout().fields())
        if (f.textRead == TextRead::IfTerminated)
            top.setField(f.key, QString(f.width - 2, u'9'));
    const QByteArray image = imageOf(ospreyLayout(), top);

    expectWindowKeepsImage(ospreyLayout(), image, ospreyImageToValue(image, window->collectValue(), host->version));
}
