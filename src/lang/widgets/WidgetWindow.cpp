#include "WidgetWindow.h"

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

#include <functional>
#include <memory>

namespace aviary {

namespace {

using Property = TranslatableComponent::Property;

const QString kCaption = QStringLiteral("Caption");
const QString kText = QStringLiteral("Text");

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
    if (qobject_cast<const QMdiSubWindow *>(object))
        return true;
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu *>(object);
}

template<typename T, typename Get, typename Set>
Property property(T *object, const QString &name, Get get, Set set)
{
    QPointer<T> guard(object);
    return {name, std::invoke(get, object), [guard, set](const QString &text) {
                if (guard)
                    std::invoke(set, guard.data(), text);
            }};
}

// The texts the object shows, under the property name its original class
// publishes them with.
QList<Property> propertiesOf(QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object))
        return {property(action, kCaption, &QAction::text, &QAction::setText)};
    if (auto *menu = qobject_cast<QMenu *>(object))
        return {property(menu, kCaption, &QMenu::title, &QMenu::setTitle)};
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return {};
    if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget())) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(widget) >= 0) {
            QPointer<QTabWidget> guard(tabs);
            QPointer<QWidget> page(widget);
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

// Column titles of a table, or every node of a tree, depth first.
void addItems(QObject *object, TranslatableComponent *component)
{
    if (auto *table = qobject_cast<QTableView *>(object); table && table->model()) {
        QPointer<QAbstractItemModel> model(table->model());
        for (int i = 0; i < model->columnCount(); ++i)
            component->items.append(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
        component->assignItem = [model](int column, const QString &text) {
            if (model && !model->setHeaderData(column, Qt::Horizontal, text, Qt::EditRole))
                model->setHeaderData(column, Qt::Horizontal, text, Qt::DisplayRole);
        };
    } else if (auto *tree = qobject_cast<QTreeView *>(object); tree && tree->model()) {
        auto nodes = std::make_shared<QList<QPersistentModelIndex>>();
        QAbstractItemModel *model = tree->model();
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
    for (QObject *child : parent->children()) {
        if (isSeparateWindow(child))
            continue;
        if (isNamed(child)) {
            const QString className = vclClassName(child);
            if (!className.isEmpty()) {
                TranslatableComponent component{className, child->objectName(), propertiesOf(child), {}, {}};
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
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->widget())
        window_ = sub->widget();
}

QString WidgetWindow::name() const
{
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
    WidgetWindow adapter(window);
    return translateWindow(adapter, fileName, setup);
}

} // namespace aviary
