#pragma once
// Every page of every model as a new user meets it: the real main window at
// its first-start size on the screen the program runs on, first empty, then
// each model opened from the Devices menu in menu order, each node of its
// page tree chosen in turn, and the Osprey zone dialog. The page test checks what it shows; the
// picture tool (page_shots) renders it for review.
#include <QString>
#include <functional>

class QWidget;

namespace aviary {
class MainWindow;
}

namespace aviary::test {

struct ShownPage {
    QString model;    // the Devices item ("Wren")
    QString title;    // the page tree's node ("GPRS to CMS"), or the window's title
    QWidget *page;    // the page shown, or the dialog, or a window without pages
    QWidget *picture; // the window a picture of the page shows
};

// Registers every model's configurator, as the program does at start-up.
void registerEveryModel();

// Language files, default configurations and image keys beside the tests.
void useDataBesideTheTests();

// Lets the window system and the layouts settle after a change.
void settle();

// Shows main (at the size it chooses itself), then every page in turn.
void walkPages(MainWindow &main, const std::function<void(const ShownPage &)> &visit);

} // namespace aviary::test
