#pragma once
// The repairing checks of configurator edit boxes. They never complain: a
// bad text is replaced by a default or a limit. Pure functions here; the
// binding to an edit box is FieldCheckBinding.
#include <QString>

namespace aviary {

// Applied while typing.
enum class ChangeCheck {
    None,
    Decimal, // Edit_Number_Check: keep 0..9
    Hex,     // Edit_Number_Check_hex: keep 0..9 and capital A..F
};

// Applied when the box is left.
enum class ExitCheck {
    None,
    Length,    // Edit_Len_Check: empty becomes "0"
    IpOctet,   // Edit_exit_IP_Check: empty "0", 256 or more "255"
    Int9999,   // Int9999_Check: empty "0", 10000 or more "9999"
    Word65535, // EditExit_65535, Word65535_DecimalExit: empty "0", 65536 or more "65535"
    Account,   // ObjCheck, AccountHexNumberExit: anything but 4 characters becomes "0000"
    Password,  // PasswordCheck, PasswordExitLen6: anything but 6 characters becomes "680975"
    PingTime,  // Edit16Exit: the nearest multiple of 10 (halves up), at least 10; empty "10"
    PingInterval, // Edit4Exit: empty or below 30 becomes "30", above 2000 "2000"
};

inline constexpr const char *kDefaultAccount = "0000";
inline constexpr const char *kDefaultPassword = "680975";

QString applyChangeCheck(ChangeCheck check, const QString &text);
QString applyExitCheck(ExitCheck check, const QString &text);

} // namespace aviary
