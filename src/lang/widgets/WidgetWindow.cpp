/*
 * Builds the translator's view of a Qt window by walking its object tree. Each named child that
 * maps to an original class name becomes a component. Its shown texts become properties, its list
 * items and grid captions become parts, and a table's column titles or a tree's nodes become
 * items. Each assign callback checks a QPointer or a persistent index before it writes. Child
 * windows are skipped together with everything beneath them, and components() rebuilds the whole
 * list on each call.
 */
#include "WidgetWindow.h"

#include "CaptionRoles.h"
#include "LanguageKeys.h"
#include "VclClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

namespace aviary {

namespace {

using Property = TranslatableComponent::Property;

const QString kCaption = QStringLiteral("Caption");
const QString kText = QStringLiteral("Text");
const QString kHint = QStringLiteral("Hint");

// Objects without a name, or with one of Qt's own "qt_" names, get no component, but their
// children are still searched.
bool isNamed(const QObject *object)
{
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// A child that is a window of its own (a dialog, a combo box's list, an MDI
// child) belongs to no other window's translation. Menus are windows too in
// Qt, but their entries are the owner's.
bool isSeparateWindow(const QObject *object)
{
    // An MDI child is not a top-level widget, so isWindow() alone would not catch it.
    if (qobject_cast<const QMdiSubWindow *>(object))
        return true;
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu *>(object);
}

template<typename T, typename Get, typename Set>
Property property(T *object, const QString &name, Get get, Set set)
{
    // get runs now, so the value is the text shown at dump time. The guard turns the returned
    // assign into a no-op once the object is destroyed. std::invoke takes member function pointers
    // and lambdas alike.
    QPointer<T> guard(object);
    return {name, std::invoke(get, object), [guard, set](const QString &text) {
                if (guard)
                    std::invoke(set, guard.data(), text);
            }};
}

// A menu entry's hint is what the status bar shows while it is pointed at
// (and its tool tip, where that was the same text).
Property actionHint(QAction *action)
{
    QPointer<QAction> guard(action);
    return {kHint, action->statusTip(), [guard](const QString &text) {
                if (!guard)
                    return;
                // The comparison runs before the status tip changes. A tool tip equal to the old
                // hint follows the translation; a different tool tip is kept.
                if (guard->toolTip() == guard->statusTip())
                    guard->setToolTip(text);
                guard->setStatusTip(text);
            }};
}

// The texts the object shows, under the property name its original class
// publishes them with.
QList<Property> ownPropertiesOf(QObject *object)
{
    // Actions and menus are checked first, because an action is no widget and a menu's text is its
    // title.
    if (auto *action = qobject_cast<QAction *>(object)) {
        QList<Property> result{property(action, kCaption, &QAction::text, &QAction::setText)};
        if (!action->statusTip().isEmpty())
            result.append(actionHint(action));
        return result;
    }
    if (auto *menu = qobject_cast<QMenu *>(object))
        return {property(menu, kCaption, &QMenu::title, &QMenu::setTitle)};
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return {};
    // A tab page sits in the QTabWidget's internal QStackedWidget. Its caption is the tab's text,
    // not a property of the page itself.
    if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget())) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(widget) >= 0) {
            // A tab whose caption the program decorates (a file name after
            // it) keeps its own caption in kTabCaptionProperty.
            if (widget->property(kTabCaptionProperty).isValid()) {
                QPointer<QWidget> page(widget);
                return {{kCaption, widget->property(kTabCaptionProperty).toString(), [page](const QString &text) {
                             if (page)
                                 page->setProperty(kTabCaptionProperty, text);
                         }}};
            }
            QPointer<QTabWidget> guard(tabs);
            QPointer<QWidget> page(widget);
            // The page's index is looked up again when assigning, so a moved tab is still found
            // and a removed one is skipped.
            return {{kCaption, tabs->tabText(tabs->indexOf(widget)), [guard, page](const QString &text) {
                         if (guard && page && guard->indexOf(page) >= 0)
                             guard->setTabText(guard->indexOf(page), text);
                     }}};
        }
    }
    if (auto *label = qobject_cast<QLabel *>(widget))
        return {property(label, kCaption, &QLabel::text, &QLabel::setText)};
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return {property(box, kCaption, &QGroupBox::title, &QGroupBox::setTitle)};
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // A password box's text never goes into a language file, nor comes
        // from one.
        if (edit->echoMode() != QLineEdit::Normal)
            return {};
        return {property(edit, kText, &QLineEdit::text, &QLineEdit::setText)};
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // A drop-down list only takes a text that is one of its items.
        return {property(combo, kText, &QComboBox::currentText, [](QComboBox *c, const QString &text) {
            // An editable box takes any text. A non-editable one selects the item with that text
            // and stays as it is when no item matches.
            if (c->isEditable())
                c->setEditText(text);
            else
                c->setCurrentText(text);
        })};
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return {property(button, kCaption, &QAbstractButton::text, &QAbstractButton::setText)};
    return {};
}

QList<Property> propertiesOf(QObject *object)
{
    QList<Property> result = ownPropertiesOf(object);
    auto *widget = qobject_cast<QWidget *>(object);
    // A tool tip becomes a "Hint" only for objects that already have a text property. Actions get
    // their hint from actionHint instead, since a QAction is no QWidget.
    if (!result.isEmpty() && widget && !widget->toolTip().isEmpty())
        result.append(property(widget, kHint, &QWidget::toolTip, &QWidget::setToolTip));
    return result;
}

// A text without a letter (a number, a sign) reads the same in every language.
bool hasWords(const QString &text)
{
    // "12", "%1" or "-" have no letter, so they get no key and keep their text.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// A model's texts of one column that are captions, with their keys.
void addColumnCaptions(QAbstractItemModel *model, const QString &grid, int column, QList<Property> *parts)
{
    QPointer<QAbstractItemModel> guard(model);
    // Each callback keeps its own English text and sends {english, shown}, so the model can map
    // every cell that holds that English text to the translation.
    const auto part = [&](const QString &key, const QString &english) {
        if (!hasWords(english))
            return;
        parts->append({kCaption, english,
                       [guard, column, english](const QString &shown) {
                           if (guard)
                               guard->setHeaderData(column, Qt::Horizontal, QStringList{english, shown},
                                                    CaptionRoles::ShownText);
                       },
                       key});
    };
    const QStringList items = model->headerData(column, Qt::Horizontal, CaptionRoles::PickList).toStringList();
    for (int i = 0; i < items.size(); ++i)
        part(LanguageKeys::pickListItem(grid, column, i), items[i]);
    const QStringList rows = model->headerData(column, Qt::Horizontal, CaptionRoles::RowCaptions).toStringList();
    for (int r = 0; r < rows.size(); ++r)
        part(LanguageKeys::rowCaption(grid, column, r), rows[r]);
    const QStringList checks = model->headerData(column, Qt::Horizontal, CaptionRoles::CheckCaptions).toStringList();
    // At most two captions, checked first; i == 0 selects the checked key, and any further entries
    // are ignored.
    for (int i = 0; i < checks.size() && i < 2; ++i)
        part(LanguageKeys::checkCaption(grid, column, i == 0), checks[i]);
}

// Texts inside the object besides its properties: the items of a list
// (unless they are values, such as port names), the captions within a
// grid's columns.
QList<Property> partsOf(QObject *object, const QString &className)
{
    QList<Property> parts;
    // A box marked with kItemsAreValuesProperty contributes no parts at all.
    if (auto *combo = qobject_cast<QComboBox *>(object); combo && !combo->property(kItemsAreValuesProperty).toBool()) {
        QPointer<QComboBox> guard(combo);
        // Items without a letter are left out, so their indexes have no key: items "1" and "Two"
        // give a key for index 1 only.
        for (int i = 0; i < combo->count(); ++i)
            if (hasWords(combo->itemText(i)))
                parts.append({kCaption, combo->itemText(i),
                          [guard, i](const QString &text) {
                              // The index is bound at dump time; an item removed since then is
                              // skipped.
                              if (!guard || i >= guard->count())
                                  return;
                              // Shown while no item is chosen: an item's text, which follows it.
                              if (guard->placeholderText() == guard->itemText(i))
                                  guard->setPlaceholderText(text);
                              guard->setItemText(i, text);
                          },
                          LanguageKeys::listItem(className, combo->objectName(), i)});
    } else if (auto *table = qobject_cast<QTableView *>(object); table && table->model()) {
        for (int c = 0; c < table->model()->columnCount(); ++c)
            addColumnCaptions(table->model(), table->objectName(), c, &parts);
    }
    return parts;
}

// Column titles of a table, or every node of a tree, depth first.
void addItems(QObject *object, TranslatableComponent *component)
{
    if (auto *table = qobject_cast<QTableView *>(object); table && table->model()) {
        QPointer<QAbstractItemModel> model(table->model());
        for (int i = 0; i < model->columnCount(); ++i)
            component->items.append(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
        component->assignItem = [model](int column, const QString &text) {
            // EditRole is tried first, then DisplayRole when the model refuses it; a model that
            // refuses both keeps its title.
            if (model && !model->setHeaderData(column, Qt::Horizontal, text, Qt::EditRole))
                model->setHeaderData(column, Qt::Horizontal, text, Qt::DisplayRole);
        };
    } else if (auto *tree = qobject_cast<QTreeView *>(object); tree && tree->model()) {
        // Shared, so the node list outlives this call inside assignItem. Item i and node i match
        // because both are appended in the same step.
        auto nodes = std::make_shared<QList<QPersistentModelIndex>>();
        QAbstractItemModel *model = tree->model();
        // Depth first, column 0 only, each parent before its children: A, A1, A2, then B.
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex node = model->index(row, 0, parent);
                nodes->append(node);
                component->items.append(node.data(Qt::DisplayRole).toString());
                walk(node);
            }
        };
        walk(QModelIndex());
        component->assignItem = [nodes](int i, const QString &text) {
            const QPersistentModelIndex &node = nodes->at(i);
            if (node.isValid())
                const_cast<QAbstractItemModel *>(node.model())->setData(node, text, Qt::EditRole);
        };
    }
}

void collect(QObject *parent, QList<TranslatableComponent> *out)
{
    // Children in their parent's order, each component ahead of those found beneath it.
    for (QObject *child : parent->children()) {
        if (isSeparateWindow(child))
            continue;
        if (isNamed(child)) {
            const QString className = vclClassName(child);
            // Named objects with no class mapping are skipped, but the recursion below still
            // searches their children.
            if (!className.isEmpty()) {
                TranslatableComponent component{className, child->objectName(), propertiesOf(child), {}, {},
                                                partsOf(child, className)};
                addItems(child, &component);
                out->append(std::move(component));
            }
        }
        collect(child, out);
    }
}

} // namespace

WidgetWindow::WidgetWindow(QWidget *window) : window_(window)
{
    // For an MDI child, the widget inside the frame stands for the window, so name, caption and
    // components come from that widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->widget())
        window_ = sub->widget();
}

QString WidgetWindow::name() const
{
    // A null window gives an empty name, caption and component list, and setCaption does nothing.
    return window_ ? window_->objectName() : QString();
}

QString WidgetWindow::caption() const
{
    return window_ ? window_->windowTitle() : QString();
}

void WidgetWindow::setCaption(const QString &caption)
{
    if (window_)
        window_->setWindowTitle(caption);
}

QList<TranslatableComponent> WidgetWindow::components() const
{
    QList<TranslatableComponent> result;
    if (window_)
        collect(window_, &result);
    return result;
}

TranslationResult translateWidget(QWidget *window, const QString &fileName, const TranslationSetup &setup)
{
    // The adapter lives only for this call; translateWindow reads the components while it runs.
    WidgetWindow adapter(window);
    return translateWindow(adapter, fileName, setup);
}

} // namespace aviary
