#include "LogPane.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace aviary {

namespace {

QString displayed(QStringView text)
{
    QString out = text.toString();
    out.remove(QLatin1Char('\r'));
    return out;
}

} // namespace

LogPane::LogPane(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("RichEdit1"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!updating_)
            dirty_ = true;
    });
}

QString LogPane::paneText() const
{
    return dirty_ ? toPlainText() : shown_;
}

void LogPane::showLog(const QString &text)
{
    updating_ = true;
    if (!dirty_ && text.startsWith(shown_)) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(displayed(QStringView(text).mid(shown_.size())));
    } else {
        setPlainText(displayed(text));
    }
    updating_ = false;
    shown_ = text;
    dirty_ = false;
    scrollToEnd();
}

void LogPane::addLine(const QString &line)
{
    appendPlainText(line);
    scrollToEnd();
}

void LogPane::clearPane()
{
    clear();
    shown_.clear();
    dirty_ = true;
}

void LogPane::scrollToEnd()
{
    // Typed characters go after the newest text, as on a terminal.
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogPane::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        emit keyTyped(text);
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace aviary
