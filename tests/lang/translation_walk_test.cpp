// Aviary in Lithuanian, walked window by window: the main window with each
// configurator, Settings, About, the progress window, the zone dialog, the
// compare dialog, the save question and the message boxes. Every text a user
// reads is taken once in English and once after Lietuvių is chosen in
// Settings (the open windows are translated again at once); a text that is
// still its English source fails, unless it is made of names and units that
// read the same in both languages. The configuration the windows hold stays
// as it was: a language changes captions, never values.
#include "ConfigFile.h"
#include "ConfiguratorRegistry.h"
#include "ConfiguratorWindow.h"
#include "CompareDialog.h"
#include "FixedTableModel.h"
#include "ConfigGrid.h"
#include "IsolatedSettings.h"
#include "LanguageFile.h"
#include "LogPane.h"
#include "ModalUi.h"
#include "ProgramText.h"
#include "QtTranslation.h"
#include "Settings.h"
#include "AboutBox.h"
#include "ProgressWindow.h"
#include "SettingsDialog.h"
#include "MainWindow.h"
#include "OspreyZoneDialog.h"
#include "OspreyWindow.h"
#include "WidgetWindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace aviary {
void registerLark();
void registerFinch();
void registerFinchv2();
void registerHeron3();
void registerOsprey();
void registerPlover();
void registerPuffin();

namespace {

const QString kLithuanian = QStringLiteral("Lietuvių");

// Names and units: the same in English and Lithuanian.
bool sameInBothLanguages(const QString &text)
{
    static const QStringList kNames = {
        // the program, the maker, the models and their hardware
        "Aviary", "Norvane", "Lark", "Wren", "Finch", "Finchv", "Stork", "Osprey", "Plover", "Puffin", "Heron",
        "Heronv", "Alder", "Birch", "Cedar", "Elm", "Fir", "Gorse", "Kestrel", "Robin", "Siskin", "Thrush",
        // protocols, networks and signals
        "SMS", "GPRS", "CSD", "CMS", "GSM", "SIG", "TCP", "UDP", "IP", "DHCP", "MAC", "APN", "PIN", "PGM", "EBS",
        "RRK", "NRV", "AKC", "Gulfstream", "LATIN", "CID", "USB", "PING", "LAN", "EOL", "NO", "NC", "ID", "Zn",
        "OUT", "P", "USB", "ttyACM", "ModemManager", "dialout", "sudo", "usermod", "aG", "USER", "systemctl",
        "CRC", "ACK", "N", "A", "SN", "COM", "EVO",
        // the panels a communicator is wired to
        "PARADOX", "DIGIPLEX", "NE", "SPECTRA", "MAGELLAN", "ESPRIT", "ULT", "E", "SP", "MG", "PYRONIX", "MATRIX",
        "DSC", "PC", "GE", "CADDX", "NX", "Swift",
        // abbreviations written alike ("Tel." for a telephone number)
        "Tel",
        // a character set named in its own language
        "LIETUVIŲ",
        // units
        "s", "ms", "min", "sec", "hex", "MiB", "x",
        // file names
        "Default", "ncfg", "enc", "txt", "Heronv",
    };
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (!kNames.contains(it.next().captured()))
            return false;
    return true;
}

// Every text of a window a user reads, by where it is: captions, titles,
// items, hints. Values (what the boxes hold) are left out, except in
// read-only boxes, which are captions.
class TextWalk
{
public:
    QMap<QString, QString> texts;

    void window(const QString &name, QWidget *root)
    {
        if (!root)
            return;
        add(name + QStringLiteral("/title"), root->windowTitle());
        walk(name, root);
        for (QAction *action : root->findChildren<QAction *>()) {
            const auto *owner = qobject_cast<const QWidget *>(action->parent());
            // An entry that names a file (Recent Files) is a value; an action
            // in no menu or tool bar (a shortcut of its own) shows nothing.
            if (!action->data().isValid() && !(owner && elsewhere(owner, root)) && shown(action))
                addAction(name + u'/' + pathOf(action, root), action);
        }
    }
    void add(const QString &where, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            texts.insert(where, text);
    }

private:
    static QString pathOf(const QObject *object, const QObject *root)
    {
        QStringList parts;
        for (const QObject *o = object; o && o != root; o = o->parent()) {
            QString part = o->objectName();
            if (part.isEmpty() && o->parent()) {
                const QObjectList siblings = o->parent()->children();
                part = QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className())).arg(siblings.indexOf(const_cast<QObject *>(o)));
            }
            parts.prepend(part);
        }
        return parts.join(u'/');
    }
    static bool shown(const QAction *action)
    {
        const QObjectList places = action->associatedObjects();
        return std::any_of(places.cbegin(), places.cend(), [](const QObject *o) {
            return o->inherits("QMenu") || o->inherits("QMenuBar") || o->inherits("QToolBar") ||
                   o->inherits("QAbstractButton");
        });
    }
    void addAction(const QString &where, QAction *action)
    {
        if (action->isSeparator())
            return;
        add(where + QStringLiteral(".text"), action->text());
        add(where + QStringLiteral(".statusTip"), action->statusTip());
        add(where + QStringLiteral(".toolTip"), action->toolTip());
    }
    // Another window (a dialog, a configurator in the MDI area) is walked on
    // its own; the log pane holds what the device said; the status bar's
    // panels 1 and 3 hold a port name and a version.
    static bool elsewhere(const QWidget *w, const QWidget *root)
    {
        for (; w && w != root; w = w->parentWidget()) {
            if ((w->isWindow() && !qobject_cast<const QMenu *>(w)) || qobject_cast<const QMdiSubWindow *>(w) ||
                qobject_cast<const LogPane *>(w))
                return true;
            if (w->objectName() == QLatin1String("StatusPanel1") || w->objectName() == QLatin1String("StatusPanel3"))
                return true;
        }
        return false;
    }
    void walk(const QString &name, QWidget *root)
    {
        for (QWidget *w : root->findChildren<QWidget *>()) {
            const QString where = name + u'/' + pathOf(w, root);
            if (elsewhere(w, root))
                continue;
            add(where + QStringLiteral(".toolTip"), w->toolTip());
            if (auto *label = qobject_cast<QLabel *>(w))
                add(where, label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                add(where, button->text());
            else if (auto *box = qobject_cast<QGroupBox *>(w))
                add(where, box->title());
            else if (auto *menu = qobject_cast<QMenu *>(w))
                add(where, menu->title());
            else if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
                add(where, edit->text());
            if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->property(kItemsAreValuesProperty).toBool()) {
                for (int i = 0; i < combo->count(); ++i)
                    add(where + QStringLiteral("[%1]").arg(i), combo->itemText(i));
                add(where + QStringLiteral(".placeholder"), combo->placeholderText());
            }
            if (auto *tabs = qobject_cast<QTabWidget *>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    add(where + QStringLiteral(".tab%1").arg(i), tabs->tabText(i));
            if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
                int node = 0;
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    add(where + QStringLiteral(".node%1").arg(node++), (*it)->text(0));
            }
            if (auto *grid = qobject_cast<ConfigGrid *>(w))
                gridTexts(where, grid->tableModel());
            else if (auto *table = qobject_cast<QTableView *>(w); table && table->model())
                for (int c = 0; c < table->model()->columnCount(); ++c)
                    add(where + QStringLiteral(".title%1").arg(c), table->model()->headerData(c, Qt::Horizontal).toString());
        }
    }
    // Titles, pick lists, row captions and check-box captions, as the grid shows them.
    void gridTexts(const QString &where, FixedTableModel *model)
    {
        for (int c = 0; c < model->columnCount(); ++c) {
            const TableColumn &column = model->column(c);
            add(where + QStringLiteral(".title%1").arg(c), model->headerData(c, Qt::Horizontal).toString());
            if (column.kind == TableColumn::Kind::PickList && !column.itemsAreValues)
                for (int i = 0; i < column.items.size(); ++i)
                    add(where + QStringLiteral(".column%1.item%2").arg(c).arg(i), model->shownText(c, column.items[i]));
            if (column.rowCaptions)
                for (int r = 0; r < model->rowCount(); ++r)
                    add(where + QStringLiteral(".column%1.row%2").arg(c).arg(r), model->index(r, c).data().toString());
            if (column.kind == TableColumn::Kind::Boolean) {
                add(where + QStringLiteral(".column%1.on").arg(c), model->shownText(c, column.onCaption));
                add(where + QStringLiteral(".column%1.off").arg(c), model->shownText(c, column.offCaption));
            }
        }
    }
};

// Message boxes and lists of differences, recorded as a user would read
// them; the compare dialog is the program's own, built and walked.
class WalkingModalUi : public ModalUi
{
public:
    WalkingModalUi() { setModalUi(this); }
    ~WalkingModalUi() override { setModalUi(nullptr); }

    int message(QWidget *, const QString &caption, const QString &text, Icon, int buttons) override
    {
        shown.append(caption + u'|' + text);
        for (int b : {Discard, Ok, Yes})
            if (buttons & b)
                return b;
        return Ok;
    }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &filter) override
    {
        shown.append(caption + u'|' + filter);
        return fileAnswer;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter, const QString &) override
    {
        shown.append(caption + u'|' + filter);
        return {};
    }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void showDifferences(QWidget *, const QString &caption, const QString &sideA, const QString &sideB,
                         const QVector<ConfigDifference> &differences, const QString &summary) override
    {
        CompareDialog dialog(caption, sideA, sideB, differences, nullptr, summary);
        TextWalk walk;
        walk.window(QStringLiteral("compare"), &dialog);
        for (int r = 0; r < dialog.model()->rowCount(); ++r)
            for (int c = 0; c < dialog.model()->columnCount(); ++c)
                walk.add(QStringLiteral("compare/row%1/%2").arg(r).arg(c), dialog.model()->index(r, c).data().toString());
        compared.append(walk.texts);
    }

    QStringList shown;
    QList<QMap<QString, QString>> compared;
    QString fileAnswer;
};

struct ModelCase
{
    Model model;
    void (*registerModel)();
};

const ModelCase kModels[] = {
    {Model::Lark, registerLark},     {Model::Finch, registerFinch},   {Model::Finchv2, registerFinchv2},
    {Model::Heron3, registerHeron3}, {Model::Osprey, registerOsprey}, {Model::Plover, registerPlover},
    {Model::Puffin, registerPuffin},
};

class TranslationWalk : public testing::TestWithParam<ModelCase>
{
protected:
    void SetUp() override
    {
        // The program's data as the build stages it, in a folder of its own:
        // translating writes the translators' files there.
        ASSERT_TRUE(data.isValid());
        const QDir bin(QStringLiteral(AVIARY_BIN_DIR));
        ASSERT_TRUE(QFile::copy(bin.filePath(QStringLiteral("imagekeys.ini")), data.filePath(QStringLiteral("imagekeys.ini"))));
        QDir().mkpath(data.filePath(QStringLiteral("Language")));
        QDir().mkpath(data.filePath(QStringLiteral("DefaultConfig")));
        for (const char *folder : {"Language", "DefaultConfig"})
            for (const QString &file : QDir(bin.filePath(QLatin1String(folder))).entryList({QStringLiteral("*.lng"), QStringLiteral("*.ncfg")}))
                if (!file.contains(u'_') || file.endsWith(QStringLiteral(".ncfg"))) {
                    ASSERT_TRUE(QFile::copy(bin.filePath(QLatin1String(folder) + u'/' + file),
                                            data.filePath(QLatin1String(folder) + u'/' + file)));
                }
        qputenv("AVIARY_DATA_DIR", data.path().toLocal8Bit());
        GetParam().registerModel();
    }
    void TearDown() override
    {
        main.reset();
        ConfiguratorRegistry::remove(GetParam().model);
        QtTranslation::use(QLocale::English);
        ProgramText::useEnglish();
        qunsetenv("AVIARY_DATA_DIR");
    }

    ConfiguratorWindow *configurator() const
    {
        QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
        return sub ? dynamic_cast<ConfiguratorWindow *>(sub->widget()) : nullptr;
    }

    // Everything there is to read now, and the boxes and lists the windows show.
    QMap<QString, QString> everything()
    {
        ui.shown.clear();
        ui.compared.clear();
        TextWalk walk;
        walk.window(QStringLiteral("main"), main.get());
        walk.window(QStringLiteral("settings"), main->settingsDialog());
        walk.window(QStringLiteral("about"), main->aboutBox());
        walk.window(QStringLiteral("progress"), main->progressWindow());
        ConfiguratorWindow *window = configurator();
        walk.window(QStringLiteral("configurator"), window);
        if (auto *osprey = dynamic_cast<OspreyWindow *>(window)) {
            osprey->openZoneDialog();
            walk.window(QStringLiteral("zones"), osprey->zoneDialog());
            osprey->zoneDialog()->close();
        }
        if (window) {
            // A box that tells of a device that did not answer.
            window->onResponseTimeout();
            // The file dialogs' captions and filters, and a comparison with a file.
            ui.fileAnswer = defaultFile();
            main->openFile();
            if (window->offers(ConfiguratorInterface::Operation::Compare)) {
                main->compareWithFile();
                // The save question about an edit.
                window->markUnmodified();
                if (auto *edit = window->findChild<QLineEdit *>(QStringLiteral("Edit2"))) {
                    edit->setText(QStringLiteral("12"));
                    main->closeFileAction()->trigger();
                }
            }
            ui.fileAnswer.clear();
        }
        for (int i = 0; i < ui.shown.size(); ++i)
            walk.add(QStringLiteral("box%1").arg(i), ui.shown[i]);
        for (int i = 0; i < ui.compared.size(); ++i)
            for (auto it = ui.compared[i].cbegin(); it != ui.compared[i].cend(); ++it)
                walk.add(QStringLiteral("list%1/").arg(i) + it.key(), it.value());
        return walk.texts;
    }
    // The model's default configuration file: one the window opens.
    QString defaultFile() const
    {
        const QDir folder(data.filePath(QStringLiteral("DefaultConfig")));
        for (const QString &name : folder.entryList({QStringLiteral("*.ncfg")})) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly) && ConfigFile::decode(GetParam().model, file.readAll()).ok())
                return file.fileName();
        }
        return {};
    }
    void openModel()
    {
        main->openConfigurator(GetParam().model);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(configurator(), nullptr);
    }
    void chooseLanguage(const QString &name)
    {
        main->settingsDialog()->show();
        QComboBox *languages = main->settingsDialog()->languageBox();
        const int item = languages->findText(name);
        ASSERT_GE(item, 0) << name.toStdString();
        languages->setCurrentIndex(item);
        emit languages->activated(item);
        main->settingsDialog()->hide();
    }

    test::IsolatedSettings settings;
    QTemporaryDir data;
    WalkingModalUi ui;
    std::unique_ptr<MainWindow> main;
};

// The texts of `lithuanian` still equal to their English source.
QStringList untranslated(const QMap<QString, QString> &english, const QMap<QString, QString> &lithuanian)
{
    QStringList left;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const auto shown = lithuanian.constFind(it.key());
        if (shown != lithuanian.cend() && *shown == it.value() && !sameInBothLanguages(it.value()))
            left.append(it.key() + QStringLiteral(": ") + it.value());
    }
    return left;
}

TEST_P(TranslationWalk, EveryWindowReadsInLithuanianAndKeepsItsValues)
{
    main = std::make_unique<MainWindow>();
    main->resize(1366, 768);
    main->show();
    openModel();
    const QMap<QString, QString> english = everything();
    ASSERT_GT(english.size(), 20);
    // Reopened: the save question above closed it.
    if (!configurator())
        openModel();
    ConfiguratorWindow *window = configurator();
    const ConfigValue before = window->collectValue();

    chooseLanguage(kLithuanian);
    EXPECT_EQ(main->currentLanguage(), kLithuanian);
    // The open windows follow at once: captions change, values stay.
    EXPECT_EQ(configurator(), window);
    EXPECT_EQ(window->collectValue().dump(), before.dump());
    EXPECT_FALSE(window->isWindowModified());
    const QMap<QString, QString> lithuanian = everything();
    const QStringList left = untranslated(english, lithuanian);
    EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();

    // Opened anew in the stored language: the same texts.
    main->closeAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openModel();
    const QStringList reopened = untranslated(english, everything());
    EXPECT_TRUE(reopened.isEmpty()) << reopened.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllModels, TranslationWalk, testing::ValuesIn(kModels),
                         [](const auto &info) { return modelId(info.param.model).toStdString(); });

// Every text the program declares besides its windows' captions (messages,
// log lines, status notes, hints, file filters) has its Lithuanian text.
TEST(ProgramTexts, EveryOneHasALithuanianText)
{
    test::IsolatedSettings settings;
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("Language")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(AVIARY_BIN_DIR "/Language/Main.lng"), data.filePath(QStringLiteral("Language/Main.lng"))));
    qputenv("AVIARY_DATA_DIR", data.path().toLocal8Bit());
    test::IsolatedSettings::setValue(QSettings::UserScope, setting::Language, kLithuanian);
    EXPECT_TRUE(ProgramText::conflicts().isEmpty()) << ProgramText::conflicts().join(u' ').toStdString();
    {
        MainWindow window;
        QStringList left;
        for (const ProgramText *text : ProgramText::all())
            if (text->text() == text->english() && !sameInBothLanguages(text->english()))
                left.append(text->name() + QStringLiteral(": ") + text->english());
        EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
        EXPECT_GT(ProgramText::all().size(), 100);
    }
    ProgramText::useEnglish();
    QtTranslation::use(QLocale::English);
    qunsetenv("AVIARY_DATA_DIR");
}

// Start-up builds none of the main window's companion windows; each is built
// when first wanted, in the language chosen meanwhile, and a language chosen
// after that reaches it as it reaches every open window.
TEST(CompanionWindows, AreBuiltWhenFirstWantedInTheLanguageInUse)
{
    test::IsolatedSettings settings;
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("Language")));
    for (const char *name : {"Main.lng", "Settings.lng", "About.lng", "Progress.lng"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(AVIARY_BIN_DIR "/Language/") + QLatin1String(name),
                                data.filePath(QStringLiteral("Language/") + QLatin1String(name))));
    qputenv("AVIARY_DATA_DIR", data.path().toLocal8Bit());
    // A key's text in the given column of a supplied language file.
    const auto textOf = [&](const char *file, const QString &key, const QString &language) {
        LanguageTable table;
        QString error;
        EXPECT_TRUE(LanguageFile::read(data.filePath(QStringLiteral("Language/") + QLatin1String(file)), &table, &error));
        const qsizetype column = table.languages.indexOf(language);
        for (const LanguageEntry &entry : std::as_const(table.entries))
            if (entry.key == key && column >= 0)
                return entry.texts.value(column);
        return QString();
    };
    const QString progressCaption = QStringLiteral("TLabel(Label1.Caption)");
    {
        MainWindow main;
        EXPECT_EQ(main.findChild<AboutBox *>(), nullptr);
        EXPECT_EQ(main.findChild<ProgressWindow *>(), nullptr);
        EXPECT_EQ(main.findChild<SettingsDialog *>(), nullptr);

        ProgressWindow *progress = main.progressWindow();
        EXPECT_EQ(main.progressWindow(), progress) << "built once";
        EXPECT_EQ(progress->caption()->text(), textOf("Progress.lng", progressCaption, QStringLiteral("English")));

        main.settingsDialog()->show(); // which lists the languages
        QComboBox *languages = main.settingsDialog()->languageBox();
        const int item = languages->findText(kLithuanian);
        ASSERT_GE(item, 0);
        languages->setCurrentIndex(item);
        emit languages->activated(item);
        main.settingsDialog()->hide();
        ASSERT_EQ(main.currentLanguage(), kLithuanian);

        // Built after the choice: in Lithuanian from the start.
        EXPECT_EQ(main.findChild<AboutBox *>(), nullptr);
        const QString aboutTitle = textOf("About.lng", QStringLiteral("AboutBox"), kLithuanian);
        ASSERT_FALSE(aboutTitle.isEmpty());
        EXPECT_NE(aboutTitle, QStringLiteral("About"));
        EXPECT_EQ(main.aboutBox()->windowTitle(), aboutTitle);
        // Built before it: translated with the open windows.
        const QString lithuanianCaption = textOf("Progress.lng", progressCaption, kLithuanian);
        ASSERT_FALSE(lithuanianCaption.isEmpty());
        EXPECT_EQ(progress->caption()->text(), lithuanianCaption);
    }
    ProgramText::useEnglish();
    QtTranslation::use(QLocale::English);
    qunsetenv("AVIARY_DATA_DIR");
}

} // namespace
} // namespace aviary
