// The widget walk on a small window built here: which objects become keys,
// under which class names, in which order, and that a translation reaches
// every kind of control.
#include "LanguageFile.h"
#include "VclClass.h"
#include "WidgetWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace aviary {
namespace {

// Creates a T owned by parent through Qt's parent-child ownership and gives it the object name
// that the dump shows inside each key, as with Label1 in "TLabel(Label1.Caption)".
template<typename T>
T *named(QWidget *parent, const char *name)
{
    auto *object = new T(parent);
    object->setObjectName(QLatin1String(name));
    return object;
}

// Builds one main window that holds every kind of control the walk handles, plus controls it must
// skip. The pointer fields let tests read the texts back after translating, and the window owns
// every widget through its parents.
struct TestWindow
{
    QMainWindow window;
    QLabel *label1, *label2, *mdiLabel, *dialogLabel, *statusPanel;
    QMdiSubWindow *sub;
    QLineEdit *edit1;
    QComboBox *combo1;
    QCheckBox *check1;
    QGroupBox *group1;
    QPushButton *button1;
    QTabWidget *pages;
    QWidget *tab1;
    QTreeWidget *tree;
    QTableView *grid;
    // Has zero rows and two columns. Column 1 gets an empty header, so the dump lists only
    // Title[0], yet an entry for Title[1] is still applied ("Aliarmas" in the translation test).
    QStandardItemModel gridModel{0, 2};
    QMenu *fileMenu, *popup;
    QAction *open1, *clear1, *toolAction;

    // The order of creation here is the order the dump test expects: the menu first, then the
    // central controls top to bottom, then the pop-up menu's item last.
    TestWindow()
    {
        window.setObjectName(QStringLiteral("TestForm"));
        window.setWindowTitle(QStringLiteral("Test window"));

        fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
        fileMenu->setObjectName(QStringLiteral("File1"));
        open1 = fileMenu->addAction(QStringLiteral("&Open"));
        open1->setObjectName(QStringLiteral("Open1"));
        // The separator has no name and no text, and no key appears for it.
        fileMenu->addSeparator();
        // The tool bar, its action and its tool button give no dump lines, and the translation
        // test expects the action to keep "Connect" even though the file has an entry for it.
        auto *toolBar = window.addToolBar(QStringLiteral("Tools"));
        toolBar->setObjectName(QStringLiteral("ToolBar2"));
        toolAction = toolBar->addAction(QStringLiteral("Connect"));
        toolAction->setObjectName(QStringLiteral("ToolAction1"));
        auto *toolButton = named<QToolButton>(toolBar, "ToolButton1");
        toolButton->setText(QStringLiteral("Button text"));
        toolBar->addWidget(toolButton);

        auto *central = new QWidget(&window); // unnamed: looked through
        auto *layout = new QVBoxLayout(central);
        label1 = named<QLabel>(central, "Label1");
        label1->setText(QStringLiteral("Serial Port:"));
        // Label2 gets no text, so the dump has no Label2 line, but the translation test still sets
        // it from "TLabel(Label2.Caption)". An empty text is left out of the dump but is not
        // skipped when translating.
        label2 = named<QLabel>(central, "Label2");
        // The dump shows this as TEdit(Edit1.Text). Without a matching entry in the translation
        // file, the edit keeps "0000".
        edit1 = named<QLineEdit>(central, "Edit1");
        edit1->setText(QStringLiteral("0000"));
        // A combo box gives a Text key for its current item ("One") and one Item[i] key per item.
        // In translation, a Text entry of "Two" selects item 1 rather than renaming anything.
        combo1 = named<QComboBox>(central, "ComboBox1");
        combo1->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        check1 = named<QCheckBox>(central, "CheckBox1");
        check1->setText(QStringLiteral("COM enable"));
        group1 = named<QGroupBox>(central, "GroupBox1");
        group1->setTitle(QStringLiteral("Inputs"));
        button1 = named<QPushButton>(group1, "Button1");
        button1->setText(QStringLiteral("OK"));
        // The page control itself gives no key; only its tab sheet's caption, keyed by TabSheet1,
        // is dumped.
        pages = named<QTabWidget>(central, "TPageControl1");
        // The tab is created without a parent and is reparented by addTab, so the window still
        // owns it.
        tab1 = new QWidget;
        tab1->setObjectName(QStringLiteral("TabSheet1"));
        pages->addTab(tab1, QStringLiteral("Lark Configuration"));
        // Items are numbered depth-first across the whole tree: Main window 0, Outputs 1, Inputs
        // 2, Users 3. That is why Item[1] and Item[3] are the child "Outputs" and the second
        // top-level item.
        tree = named<QTreeWidget>(central, "TreeView1");
        auto *top = new QTreeWidgetItem(tree, {QStringLiteral("Main window")});
        new QTreeWidgetItem(top, {QStringLiteral("Outputs")});
        new QTreeWidgetItem(top, {QStringLiteral("Inputs")});
        new QTreeWidgetItem(tree, {QStringLiteral("Users")});
        grid = named<QTableView>(central, "DBGrid1");
        gridModel.setHorizontalHeaderLabels({QStringLiteral("Input"), QString()});
        grid->setModel(&gridModel);
        // The MDI child Lark_cfg and its label are neither dumped nor translated with the main
        // window. The MDI test translates them on their own through sub.
        auto *mdi = named<QMdiArea>(central, "MdiArea");
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("Lark_cfg"));
        mdiLabel = named<QLabel>(child, "ChildLabel");
        mdiLabel->setText(QStringLiteral("child"));
        // addSubWindow wraps child in a QMdiSubWindow. It is kept so that the MDI test can pass
        // the wrapper rather than child.
        sub = mdi->addSubWindow(child);
        for (QWidget *w : std::initializer_list<QWidget *>{label1, label2, edit1, combo1, check1, group1, pages, tree, grid, mdi})
            layout->addWidget(w);
        window.setCentralWidget(central);

        // The pop-up belongs to the window but is never shown. Its Clear1 item is still dumped,
        // last, because it is created after the central controls.
        popup = named<QMenu>(&window, "PopupMenu1");
        clear1 = popup->addAction(QStringLiteral("Clear"));
        clear1->setObjectName(QStringLiteral("Clear1"));

        // The status-bar label is left out of both the dump and the translation.
        statusPanel = named<QLabel>(window.statusBar(), "StatusPanel2");
        statusPanel->setText(QStringLiteral("Disconnected"));
        window.statusBar()->addPermanentWidget(statusPanel);

        // The dialog is a child of the window, yet it counts as a separate window: its label is
        // neither dumped nor translated.
        auto *dialog = named<QDialog>(&window, "Form2");
        dialogLabel = named<QLabel>(dialog, "DialogLabel");
        dialogLabel->setText(QStringLiteral("Language:"));
    }
};

// Translates window with a setup whose language callback returns an empty string, with true and
// dir as its last two values. It then reads back the Test_Default.lng that this run is expected to
// leave in dir, so a failed read shows the reader's error.
QStringList dumpOf(QWidget *window, const QString &dir)
{
    TranslationSetup setup{dir, [] { return QString(); }, true, dir};
    translateWidget(window, QStringLiteral("Test.lng"), setup);
    LanguageTable dump;
    QString error;
    EXPECT_TRUE(LanguageFile::read(QDir(dir).filePath(QStringLiteral("Test_Default.lng")), &dump, &error))
        << error.toStdString();
    QStringList lines;
    // Each line is the key, '=', and the first text. value(0) yields an empty string when an entry
    // has no texts, giving "key=".
    for (const LanguageEntry &entry : dump.entries)
        lines.append(entry.key + u'=' + entry.texts.value(0));
    return lines;
}

// Checks the class name given to each kind of object. A QMenu counts as TMenuItem when it hangs in
// the menu bar but as TPopupMenu when it stands alone, and a QAction is TMenuItem in a menu but
// TAction on a tool bar.
TEST(WidgetTranslation, ClassNamesStandForTheOriginalControls)
{
    TestWindow w;
    const std::pair<QObject *, const char *> cases[] = {
        {w.label1, "TLabel"},       {w.edit1, "TEdit"},          {w.combo1, "TComboBox"},
        {w.check1, "TCheckBox"},    {w.group1, "TGroupBox"},     {w.button1, "TButton"},
        {w.pages, "TPageControl"},  {w.tab1, "TTabSheet"},       {w.tree, "TTreeView"},
        {w.grid, "TDBGrid"},        {w.open1, "TMenuItem"},      {w.fileMenu, "TMenuItem"},
        {w.popup, "TPopupMenu"},    {w.clear1, "TMenuItem"},     {w.toolAction, "TAction"},
        {w.window.menuBar(), "TMainMenu"},
    };
    // The object name is streamed so that a failing case says which object it was.
    for (const auto &[object, vcl] : cases)
        EXPECT_EQ(vclClassName(object), QLatin1String(vcl)) << object->objectName().toStdString();

    // A control may say what it stands for.
    w.group1->setProperty("vclClass", QStringLiteral("TRadioGroup"));
    // The vclClass property takes precedence over the class worked out from the widget type.
    EXPECT_EQ(vclClassName(w.group1), QStringLiteral("TRadioGroup"));
}

// Beyond the listed lines, this pins what is missing: Label2 (empty), the page control, the tool
// bar and its items, the separator, the empty grid header, the status panel, the dialog's label
// and the MDI child.
TEST(WidgetTranslation, DumpListsOwnedNamedTextsInCreationOrder)
{
    TestWindow w;
    QTemporaryDir dir;
    EXPECT_EQ(dumpOf(&w.window, dir.path()),
              (QStringList{
                  QStringLiteral("TestForm=Test window"),
                  QStringLiteral("TMenuItem(File1.Caption)=&File"),
                  QStringLiteral("TMenuItem(Open1.Caption)=&Open"),
                  QStringLiteral("TLabel(Label1.Caption)=Serial Port:"),
                  QStringLiteral("TEdit(Edit1.Text)=0000"),
                  QStringLiteral("TComboBox(ComboBox1.Text)=One"),
                  QStringLiteral("TComboBox(ComboBox1.Item[0])=One"),
                  QStringLiteral("TComboBox(ComboBox1.Item[1])=Two"),
                  QStringLiteral("TCheckBox(CheckBox1.Caption)=COM enable"),
                  QStringLiteral("TGroupBox(GroupBox1.Caption)=Inputs"),
                  QStringLiteral("TButton(Button1.Caption)=OK"),
                  QStringLiteral("TTabSheet(TabSheet1.Caption)=Lark Configuration"),
                  QStringLiteral("TTreeView(TreeView1.Item[0])=Main window"),
                  QStringLiteral("TTreeView(TreeView1.Item[1])=Outputs"),
                  QStringLiteral("TTreeView(TreeView1.Item[2])=Inputs"),
                  QStringLiteral("TTreeView(TreeView1.Item[3])=Users"),
                  QStringLiteral("TDBGrid(DBGrid1.Title[0].Caption)=Input"),
                  QStringLiteral("TMenuItem(Clear1.Caption)=Clear"),
              }));
}

TEST(WidgetTranslation, TranslationReachesEveryKindOfControl)
{
    TestWindow w;
    QTemporaryDir dir;
    // Both texts are the same, so whichever of the two languages the callback picks, the check
    // holds.
    const auto entry = [](const char *key, const char *text) {
        return LanguageEntry{QString::fromUtf8(key), {QString::fromUtf8(text), QString::fromUtf8(text)}};
    };
    // The first header names the language columns. The callback below returns "Lietuvių", choosing
    // the second.
    const LanguageTable file{
        {QStringLiteral("English"), QStringLiteral("Lietuvių")},
        {
            entry("TestForm", "Bandomasis langas"),
            entry("TMenuItem(File1.Caption)", "&Failas"),
            entry("TMenuItem(Open1.Caption)", "&Atidaryti"),
            entry("TLabel(Label1.Caption)", "Nuoseklusis prievadas:"),
            entry("TLabel(Label2.Caption)", "Tuščia"),
            entry("TComboBox(ComboBox1.Text)", "Two"),
            entry("TCheckBox(CheckBox1.Caption)", "COM įjungtas"),
            entry("TGroupBox(GroupBox1.Caption)", "Įėjimai"),
            entry("TButton(Button1.Caption)", "Gerai"),
            entry("TTabSheet(TabSheet1.Caption)", "Lark konfigūracija"),
            entry("TTreeView(TreeView1.Item[1])", "Išėjimai"),
            entry("TTreeView(TreeView1.Item[3])", "Vartotojai"),
            entry("TDBGrid(DBGrid1.Title[1].Caption)", "Aliarmas"),
            entry("TMenuItem(Clear1.Caption)", "Išvalyti"),
            entry("TAction(ToolAction1.Caption)", "never"),
            entry("TToolButton(ToolButton1.Caption)", "never"),
            entry("TLabel(DialogLabel.Caption)", "never"),
            entry("TLabel(ChildLabel.Caption)", "never"),
            entry("TLabel(StatusPanel2.Caption)", "never"),
        }};
    QString error;
    ASSERT_TRUE(LanguageFile::write(dir.filePath(QStringLiteral("Test.lng")), file, &error));
    // The setup has only a directory and a language, unlike dumpOf's, which also passes true and a
    // directory.
    const TranslationResult result =
        translateWidget(&w.window, QStringLiteral("Test.lng"), {dir.path(), [] { return QStringLiteral("Lietuvių"); }});
    // Entries whose controls the walk skips (the "never" texts) produce no problems, so an
    // unmatched key is not reported.
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();

    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Bandomasis langas"));
    EXPECT_EQ(w.fileMenu->title(), QStringLiteral("&Failas"));
    EXPECT_EQ(w.open1->text(), QStringLiteral("&Atidaryti"));
    EXPECT_EQ(w.label1->text(), QStringLiteral("Nuoseklusis prievadas:"));
    EXPECT_EQ(w.label2->text(), QStringLiteral("Tuščia"));
    // Edit1 has no entry in the file, so it keeps its text.
    EXPECT_EQ(w.edit1->text(), QStringLiteral("0000"));
    EXPECT_EQ(w.combo1->currentIndex(), 1);
    EXPECT_EQ(w.check1->text(), QStringLiteral("COM įjungtas"));
    EXPECT_EQ(w.group1->title(), QStringLiteral("Įėjimai"));
    EXPECT_EQ(w.button1->text(), QStringLiteral("Gerai"));
    EXPECT_EQ(w.pages->tabText(0), QStringLiteral("Lark konfigūracija"));
    // Item[0] has no entry, so only the numbered items that have one change.
    EXPECT_EQ(w.tree->topLevelItem(0)->text(0), QStringLiteral("Main window"));
    EXPECT_EQ(w.tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Išėjimai"));
    EXPECT_EQ(w.tree->topLevelItem(1)->text(0), QStringLiteral("Vartotojai"));
    EXPECT_EQ(w.gridModel.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Input"));
    EXPECT_EQ(w.gridModel.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Aliarmas"));
    EXPECT_EQ(w.clear1->text(), QStringLiteral("Išvalyti"));
    // Action lists, tool bars and separate windows are not the window's texts.
    EXPECT_EQ(w.toolAction->text(), QStringLiteral("Connect"));
    EXPECT_EQ(w.dialogLabel->text(), QStringLiteral("Language:"));
    EXPECT_EQ(w.mdiLabel->text(), QStringLiteral("child"));
    EXPECT_EQ(w.statusPanel->text(), QStringLiteral("Disconnected"));

    // Translating again rewrites the dump from the texts now shown.
    const QStringList dump = dumpOf(&w.window, dir.path());
    EXPECT_TRUE(dump.contains(QStringLiteral("TLabel(Label1.Caption)=Nuoseklusis prievadas:")));
}

// The texts inside controls: a list's items (not when they are values), a
// hint, a tab whose caption the program decorates. A value never changes.
TEST(WidgetTranslation, ItemsHintsAndDecoratedTabsAreTranslated)
{
    // Using a bare QWidget with no menus or layout shows that the walk does not need a
    // QMainWindow.
    QWidget window;
    window.setObjectName(QStringLiteral("TestForm"));
    auto *mode = named<QComboBox>(&window, "ComboBox8");
    // "2" is a number, and the dump leaves it out.
    mode->addItems({QStringLiteral("Pulse mode"), QStringLiteral("Level mode"), QStringLiteral("2")});
    mode->setPlaceholderText(QStringLiteral("Pulse mode"));
    // With no item chosen, the combo shows the placeholder, which matches item 0's text.
    mode->setCurrentIndex(-1);
    auto *ports = named<QComboBox>(&window, "ComboBox1");
    ports->addItems({QStringLiteral("ttyUSB0")});
    // Marking the items as values keeps them out of both the dump and the translation; "ttyUSB0"
    // stays.
    ports->setProperty(kItemsAreValuesProperty, true);
    auto *check = named<QCheckBox>(&window, "CheckBox1");
    check->setText(QStringLiteral("GPRS IP to next"));
    check->setToolTip(QStringLiteral("Connect to next IP if communication is unseccseful"));
    auto *pages = named<QTabWidget>(&window, "TPageControl1");
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(tab, QStringLiteral("Configuration - untitled"));
    // The tab bar shows "Configuration - untitled", while this property holds the plain caption.
    // The dump and the translation use the property.
    tab->setProperty(kTabCaptionProperty, QStringLiteral("Configuration"));

    QTemporaryDir dir;
    const QStringList dump = dumpOf(&window, dir.path());
    for (const char *line : {"TComboBox(ComboBox8.Item[0])=Pulse mode", "TComboBox(ComboBox8.Item[1])=Level mode",
                             "TCheckBox(CheckBox1.Hint)=Connect to next IP if communication is unseccseful",
                             "TTabSheet(TabSheet1.Caption)=Configuration"})
        EXPECT_TRUE(dump.contains(QString::fromUtf8(line))) << line;
    // Checks every dump line, because any line starting with these prefixes is wrong whatever its
    // index or text.
    for (const QString &line : dump) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("TComboBox(ComboBox1.Item"))) << "port names are values";
        EXPECT_FALSE(line.startsWith(QStringLiteral("TComboBox(ComboBox8.Item[2]"))) << "a number needs no translation";
    }

    // The first language text is empty in each entry. Lookup is by key, so the second column still
    // applies once "Lietuvių" is chosen.
    const LanguageTable file{{QStringLiteral("English"), QStringLiteral("Lietuvių")},
                             {
                                 {QStringLiteral("TComboBox(ComboBox8.Item[0])"), {QString(), QStringLiteral("Impulso režimas")}},
                                 {QStringLiteral("TComboBox(ComboBox8.Item[1])"), {QString(), QStringLiteral("Lygio režimas")}},
                                 {QStringLiteral("TComboBox(ComboBox1.Item[0])"), {QString(), QStringLiteral("never")}},
                                 {QStringLiteral("TCheckBox(CheckBox1.Hint)"), {QString(), QStringLiteral("Kitas IP")}},
                                 {QStringLiteral("TTabSheet(TabSheet1.Caption)"), {QString(), QStringLiteral("Konfigūracija")}},
                             }};
    QString error;
    ASSERT_TRUE(LanguageFile::write(dir.filePath(QStringLiteral("Test.lng")), file, &error));
    translateWidget(&window, QStringLiteral("Test.lng"), {dir.path(), [] { return QStringLiteral("Lietuvių"); }});
    EXPECT_EQ(mode->itemText(0), QStringLiteral("Impulso režimas"));
    EXPECT_EQ(mode->itemText(1), QStringLiteral("Lygio režimas"));
    // The placeholder matched item 0's old text and follows its translation.
    EXPECT_EQ(mode->placeholderText(), QStringLiteral("Impulso režimas")) << "shown while no item is chosen";
    // Translating items leaves the selection at -1; no item becomes chosen.
    EXPECT_EQ(mode->currentIndex(), -1) << "the value stays";
    EXPECT_EQ(ports->itemText(0), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(check->toolTip(), QStringLiteral("Kitas IP"));
    // The owner shows the decorated caption; the tab's own caption is translated.
    EXPECT_EQ(tab->property(kTabCaptionProperty).toString(), QStringLiteral("Konfigūracija"));
}

// Only one language column is given and the callback returns an empty string, yet the child's
// entries still apply. Passing the QMdiSubWindow reaches the child's controls but never the main
// window's Label1.
TEST(WidgetTranslation, MdiChildIsTranslatedOnItsOwnEvenWhenGivenAsItsSubWindow)
{
    TestWindow w;
    QTemporaryDir dir;
    const LanguageTable file{{QStringLiteral("English")},
                             {{QStringLiteral("Lark_cfg"), {QStringLiteral("Lark")}},
                              {QStringLiteral("TLabel(ChildLabel.Caption)"), {QStringLiteral("vaikas")}},
                              {QStringLiteral("TLabel(Label1.Caption)"), {QStringLiteral("never")}}}};
    QString error;
    ASSERT_TRUE(LanguageFile::write(dir.filePath(QStringLiteral("Lark.lng")), file, &error));
    // This uses the same setup form as dumpOf but a different file name, so the output file
    // checked below is named from Lark.
    translateWidget(w.sub, QStringLiteral("Lark.lng"), {dir.path(), [] { return QString(); }, true, dir.path()});
    EXPECT_EQ(w.mdiLabel->text(), QStringLiteral("vaikas"));
    // The key is the child's object name, but the title lands on the sub-window, which is what the
    // MDI area shows.
    EXPECT_EQ(w.sub->windowTitle(), QStringLiteral("Lark"));
    EXPECT_EQ(w.label1->text(), QStringLiteral("Serial Port:"));
    // This run leaves a Lark_Checked.lng in the directory.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Lark_Checked.lng"))));
}

TEST(WidgetTranslation, WidgetsDestroyedMeanwhileAreSkippedSafely)
{
    TestWindow w;
    WidgetWindow adapter(&w.window);
    // The components and their assign functions are collected while label1 still exists.
    const QList<TranslatableComponent> components = adapter.components();
    delete w.label1;
    for (const TranslatableComponent &c : components)
        for (const auto &p : c.properties)
            p.assign(QStringLiteral("x")); // must not touch the deleted label
    // check1 getting "x" shows the assigners after the deleted one still run.
    EXPECT_EQ(w.check1->text(), QStringLiteral("x"));
}

} // namespace
} // namespace aviary
