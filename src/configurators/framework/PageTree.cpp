/*
 * A QTreeWidget is turned into a page selector. Each node holds an integer key under kKeyRole, and
 * a map from key to page widget decides which page shows. Showing a page first hides every mapped
 * page and then shows the target. Clicks, keyboard moves and selectKey all lead into showPage.
 */
#include "PageTree.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace aviary {

// The tree becomes this object's parent, so this object is deleted with the tree.
PageTree::PageTree(QTreeWidget *tree) : QObject(tree), tree_(tree)
{
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(19);
    tree_->setItemsExpandable(true);
    tree_->setExpandsOnDoubleClick(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setAllColumnsShowFocus(true);
    tree_->setMouseTracking(true); // hot tracking
    tree_->setAttribute(Qt::WA_Hover);
    // A click and a move of the selection with the keyboard both change the page.
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { showSelectedPage(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showSelectedPage(); });
}

QTreeWidgetItem *PageTree::addNode(const QString &text, int key, QTreeWidgetItem *parent)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    return item;
}

void PageTree::addPage(int key, QWidget *page) { pages_.insert(key, page); }

// A null item yields 0, a key no PageKey uses.
int PageTree::keyOf(const QTreeWidgetItem *item) { return item ? item->data(0, kKeyRole).toInt() : 0; }

QWidget *PageTree::visiblePage() const
{
    // Goes in ascending key order and returns the first page not explicitly hidden, or nullptr.
    for (QWidget *page : pages_)
        if (!page->isHidden())
            return page;
    return nullptr;
}

void PageTree::hidePages()
{
    for (QWidget *page : std::as_const(pages_))
        page->hide();
}

bool PageTree::showPage(int key)
{
    QWidget *target = pages_.value(key);
    if (!target)
        return false;
    hidePages();
    target->show();
    return true;
}

bool PageTree::selectKey(int key)
{
    // The walk covers every node, collapsed children included; when two nodes share a key, the
    // first one found wins.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (keyOf(*it) == key) {
            // Setting the current item may already show the page through the signal. The direct
            // showPage call supplies the result: false when no page has the key.
            tree_->setCurrentItem(*it);
            (*it)->setSelected(true);
            return showPage(key);
        }
    }
    return false;
}

void PageTree::showSelectedPage()
{
    QTreeWidgetItem *item = tree_->currentItem();
    // A current node that is not selected shows nothing.
    if (!item || !item->isSelected())
        return;
    showPage(keyOf(item));
}

} // namespace aviary
