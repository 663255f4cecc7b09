#pragma once
// One column of a configurator table: the field it shows, its title in the
// grid and how it is edited.
#include <QString>

namespace aviary {

struct TableColumn {
    enum class Kind {
        Integer, // whole number (row identifiers)
        Text,    // free text of at most size characters
        Boolean, // shown as a check box
        Code,    // event code: exactly size characters 0..9, A..F
    };

    QString field;         // field name, also the key of the column in a configuration value
    QString title;         // column title in the grid
    Kind kind = Kind::Text;
    int size = 0;          // Text, Code: number of characters
    bool readOnly = false;
    // Boolean: what the current cell says beside its check box ("Alarm Enable" / "Alarm Disable").
    QString onCaption;
    QString offCaption;
};

} // namespace aviary
