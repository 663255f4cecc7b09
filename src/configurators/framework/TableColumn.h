#pragma once
// One column of a configurator table: the field it shows, its title in the
// grid and how it is edited.
#include <QString>
#include <QStringList>

namespace aviary {

struct TableColumn {
    enum class Kind {
        Integer,  // whole number (row identifiers, times)
        Text,     // free text of at most size characters
        Boolean,  // shown as a check box
        Code,     // event code: exactly size characters 0..9, A..F
        PickList, // text chosen from items; any other text may be typed (at most size characters)
        Digits,   // telephone number: at most size characters 0..9
    };

    QString field;         // field name, also the key of the column in a configuration value
    QString title;         // column title in the grid
    Kind kind = Kind::Text;
    int size = 0;          // Text, Code, PickList, Digits: number of characters
    bool readOnly = false;
    // Boolean: what the current cell says beside its check box ("Alarm Enable" / "Alarm Disable").
    QString onCaption;
    QString offCaption;
    // Boolean: the caption appears only once the box of the current cell has
    // been clicked, not as soon as the cell becomes current.
    bool captionOnToggle = false;
    QStringList items;   // PickList: the list, in image order
    int dropDownRows = 0; // PickList: rows the open list shows (0: the editor's own)
    // The widest text the column may come to show where its values follow
    // the configuration (the Osprey module inputs): sized for from the start,
    // so that no later value widens it and pushes the others aside.
    QString widest;
    QString suffix;      // shown after the value, not edited ("ms")
    int maximum = 0;     // Integer: the largest value a cell takes (0: no limit)
    // Code, Digits: Backspace deletes while typing (otherwise it is discarded like
    // any character outside 0..9, A..F).
    bool backspace = false;
    // Text, Digits: a secret (a user code), shown and edited as one "*" per character.
    bool masked = false;
    // Text, read-only: the cells are captions of their rows (the name of a
    // status event, the type of a user), shown in the language in use.
    bool rowCaptions = false;
    // PickList: the items are values of the configuration (module inputs),
    // not captions, and are shown as they are.
    bool itemsAreValues = false;
};

} // namespace aviary
