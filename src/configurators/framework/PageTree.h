#pragma once
// The page tree of a configurator: each node carries a page key, each key
// names one page (a group box); exactly one page is visible.
#include <QMap>
#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace aviary {

// The same meaning in every model.
enum PageKey {
    kPageMain = 1,       // main or system settings
    kPageEthernet = 2,   // Ethernet TCP/IP options, or bus modules
    kPageOutputs = 3,
    kPageInputs = 4,
    kPageEvents = 5,     // status or module events
    kPageUsers = 6,
    kPageSystemOptions = 7,
    kPageSmsToCms = 21,
    kPageGprsToCms = 22,
    kPageSmsToUser = 23,
    kPageDialToUser = 24,
    kPageCsdToCms = 25,
};

class PageTree : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole + 1;

    // Sets the tree up as a read-only, row-selecting page list.
    explicit PageTree(QTreeWidget *tree);

    QTreeWidgetItem *addNode(const QString &text, int key, QTreeWidgetItem *parent = nullptr);
    void addPage(int key, QWidget *page);

    static int keyOf(const QTreeWidgetItem *item);
    QWidget *page(int key) const { return pages_.value(key); }
    QWidget *visiblePage() const;

    // hidePages: hides every page.
    void hidePages();
    // Shows the page of key alone; an unknown key changes nothing (false).
    bool showPage(int key);
    // Selects the node of key, which shows its page.
    bool selectKey(int key);

    // showSelectedPage: shows the page of the selected node.
    void showSelectedPage();

private:
    QTreeWidget *tree_;
    QMap<int, QWidget *> pages_;
};

} // namespace aviary
