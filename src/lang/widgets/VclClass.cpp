#include "VclClass.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

namespace aviary {

namespace {

// A menu entry: an action shown in a menu or the menu bar. Any other action
// is an entry of an action list.
bool inMenu(const QAction *action)
{
    const auto objects = action->associatedObjects();
    return std::any_of(objects.begin(), objects.end(), [](const QObject *o) {
        return qobject_cast<const QMenu *>(o) || qobject_cast<const QMenuBar *>(o);
    });
}

bool isTabPage(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    const QWidget *stack = widget ? widget->parentWidget() : nullptr;
    const auto *tabs = stack ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && qobject_cast<const QStackedWidget *>(stack) && tabs->indexOf(const_cast<QWidget *>(widget)) >= 0;
}

} // namespace

QString vclClassName(const QObject *object)
{
    if (!object)
        return {};
    if (const QVariant own = object->property("vclClass"); own.isValid())
        return own.toString();

    // A status bar's panels are parts of it, not components of the window;
    // their texts change with the program's state.
    if (object->parent() && object->parent()->inherits("QStatusBar"))
        return {};
    if (const auto *action = qobject_cast<const QAction *>(object))
        return inMenu(action) ? QStringLiteral("TMenuItem") : QStringLiteral("TAction");
    if (const auto *menu = qobject_cast<const QMenu *>(object))
        return inMenu(menu->menuAction()) ? QStringLiteral("TMenuItem") : QStringLiteral("TPopupMenu");
    if (isTabPage(object))
        return QStringLiteral("TTabSheet");

    // Most specific first: several of these derive from one another.
    static const struct
    {
        const char *qtClass;
        const char *vclClass;
    } kinds[] = {
        {"QMenuBar", "TMainMenu"},
        {"QToolBar", "TToolBar"},
        {"QToolButton", "TToolButton"},
        {"QStatusBar", "TStatusBar"},
        {"QLabel", "TLabel"},
        {"QLineEdit", "TEdit"},
        {"QComboBox", "TComboBox"},
        {"QCheckBox", "TCheckBox"},
        {"QRadioButton", "TRadioButton"},
        {"QPushButton", "TButton"},
        {"QGroupBox", "TGroupBox"},
        {"QTabWidget", "TPageControl"},
        {"QTreeView", "TTreeView"},
        {"QTableWidget", "TStringGrid"},
        {"QTableView", "TDBGrid"},
        {"QListView", "TListBox"},
        {"QTextEdit", "TRichEdit"},
        {"QPlainTextEdit", "TMemo"},
        {"QProgressBar", "TProgressBar"},
        {"QDateTimeEdit", "TDateTimePicker"},
        {"QAbstractSpinBox", "TSpinEdit"},
        {"QTimer", "TTimer"},
    };
    for (const auto &kind : kinds)
        if (object->inherits(kind.qtClass))
            return QString::fromLatin1(kind.vclClass);
    return {};
}

} // namespace aviary
