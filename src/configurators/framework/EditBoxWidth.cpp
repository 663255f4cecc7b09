#include "EditBoxWidth.h"

#include "FieldCheckBinding.h"
#include "TypingLimit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace aviary {

namespace {

// QLineEdit's own maximum length, which means "no limit".
constexpr int kNoLimit = 32767;
// A box without a typing limit still shows this many characters.
constexpr int kUnlimitedMinimumChars = 8;
// QLineEdit keeps this margin between its frame and its text on each side.
constexpr int kTextMargin = 2;
constexpr int kCursorWidth = 1;
const QString kFitterName = QStringLiteral("editBoxFitter");

qreal widestOf(const QFontMetricsF &metrics, QStringView characters)
{
    qreal width = 0;
    for (QChar c : characters)
        width = std::max(width, metrics.horizontalAdvance(c));
    return width;
}

// The width of one character of the kind the box takes, in fractions of a
// pixel as text is laid out.
qreal characterWidth(const QLineEdit *box)
{
    const QFontMetricsF metrics(box->font());
    if (box->echoMode() == QLineEdit::Password) {
        const QChar mark(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box));
        return metrics.horizontalAdvance(mark);
    }
    const qreal digit = widestOf(metrics, u"0123456789");
    if (const FieldCheckBinding *binding = FieldCheckBinding::of(box)) {
        if (binding->changeCheck() == ChangeCheck::Decimal)
            return digit;
        if (binding->changeCheck() == ChangeCheck::Hex)
            return widestOf(metrics, u"0123456789ABCDEF");
    }
    // Any text: an average character, and never narrower than a digit, since
    // telephone numbers, PIN codes and times go into such boxes too.
    return std::max(metrics.averageCharWidth(), digit);
}

bool hasLimit(const QLineEdit *box)
{
    const int limit = typingLimit(box);
    return limit > 0 && limit < kNoLimit;
}

// Refits its box when the text, the font or the style changes.
class EditBoxFitter : public QObject
{
public:
    explicit EditBoxFitter(QLineEdit *box) : QObject(box), box_(box)
    {
        setObjectName(kFitterName);
        connect(box, &QLineEdit::textChanged, this, &EditBoxFitter::fit);
        box->installEventFilter(this);
    }

    void fit()
    {
        const int width = boxWidthFor(box_, textRoomNeeded(box_));
        // A limited box holds what it can take and no more; a box without a
        // limit may grow with its row.
        box_->setMinimumWidth(width);
        box_->setMaximumWidth(hasLimit(box_) ? width : QWIDGETSIZE_MAX);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == box_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *box_;
};

} // namespace

int textRoomNeeded(const QLineEdit *box)
{
    const QFontMetricsF metrics(box->font());
    const int chars = hasLimit(box) ? typingLimit(box) : kUnlimitedMinimumChars;
    const qreal width = std::max({chars * characterWidth(box), metrics.horizontalAdvance(box->displayText()),
                                  metrics.horizontalAdvance(box->placeholderText())});
    return int(std::ceil(width));
}

int boxWidthFor(const QLineEdit *box, int textWidth)
{
    // The option QLineEdit itself hands its style when it sizes itself.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;

    const QMargins text = box->textMargins();
    const QMargins contents = box->contentsMargins();
    const int inner = textWidth + kCursorWidth + 2 * kTextMargin + text.left() + text.right() + contents.left()
                      + contents.right();
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->fontMetrics().height()), box)
        .width();
}

void fitEditBox(QLineEdit *box)
{
    // (No meta-object of its own, so found by name and checked by type.)
    auto *fitter = dynamic_cast<EditBoxFitter *>(box->findChild<QObject *>(kFitterName, Qt::FindDirectChildrenOnly));
    if (!fitter)
        fitter = new EditBoxFitter(box);
    fitter->fit();
}

void fitEditBoxes(QWidget *root)
{
    for (QLineEdit *box : root->findChildren<QLineEdit *>()) {
        const QWidget *parent = box->parentWidget();
        if (parent && parent->layout())
            fitEditBox(box);
    }
}

} // namespace aviary
