#pragma once
// The one place that says which class of the original windows a Qt object
// stands for. Language-file keys carry these names (TLabel(Label1.Caption)),
// so files made for the original windows keep working.
#include <QString>

class QObject;

namespace aviary {

// An object may name its class itself with the dynamic property "vclClass"
// (for example a QGroupBox that stands for a TRadioGroup). Empty when the
// object stands for nothing a language file can name.
QString vclClassName(const QObject *object);

} // namespace aviary
