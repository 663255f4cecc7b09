/*
 * Implements the log pane as a plain text edit. The receive pipeline rewrites it with the whole
 * log text, and other code extends it a line at a time. shown_ holds the raw text last given to
 * showLog, and dirty_ records whether the document changed since then, which lets showLog append
 * only the new tail when the new text extends the old. updating_ stops showLog's own edits from
 * setting dirty_. Typed keys are reported through keyTyped before the edit inserts them.
 */
#include "LogPane.h"

#include "AtomicFile.h"
#include "ModalUi.h"
#include "ProgramText.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextCursor>

namespace aviary {

namespace {
const ProgramText kSaveLogCaption("SaveLogCaption", "Save Log");
const ProgramText kTextFilesFilter("TextFilesFilter", "Text files (*.txt);;All files (*)");
const ProgramText kCannotSaveLog("CannotSaveLog", "Cannot save %1: %2");

// Drops every carriage return, so a CR LF pair shows as one line break; shown_ keeps the raw text
// with them.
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
    // No undo stack is kept, since the text is rewritten and trimmed by code.
    setUndoRedoEnabled(false);
    // Any change not made inside showLog, such as addLine, clearing or typing, marks the document
    // as no longer matching shown_.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!updating_)
            dirty_ = true;
    });

    copyLogAction_ = new QAction(QStringLiteral("Copy"), this);
    copyLogAction_->setObjectName(QStringLiteral("CopyLog1"));
    connect(copyLogAction_, &QAction::triggered, this, &LogPane::copyLog);
    saveLogAction_ = new QAction(QStringLiteral("Save Log\u2026"), this);
    saveLogAction_->setObjectName(QStringLiteral("SaveLog1"));
    connect(saveLogAction_, &QAction::triggered, this, &LogPane::saveLog);
}

QString LogPane::paneText() const
{
    // While the document still matches showLog's last text, the raw text with its carriage returns
    // is returned instead of the displayed one.
    return dirty_ ? toPlainText() : shown_;
}

void LogPane::showLog(const QString &text)
{
    updating_ = true;
    // Append path: e.g. shown_ "abc" and text "abcde" insert only "de" at the end. Any other text,
    // or edits made since, lay out the whole text again.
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
    trimToBound();
    scrollToEnd();
}

void LogPane::trimToBound()
{
    // The document counts one paragraph separator more than the text has.
    const int length = document()->characterCount() - 1;
    if (length < LogMirror::kTrimAt)
        return;
    QTextCursor cursor(document());
    // The cursor starts at position 0, so this selects from the start up to the anchor; deleting
    // it keeps only the last kKeep characters. E.g. with length L, the first L - kKeep characters
    // go.
    cursor.setPosition(length - LogMirror::kKeep, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void LogPane::copyLog()
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        copy();
    else
        QGuiApplication::clipboard()->setText(toPlainText());
}

bool LogPane::saveLog()
{
    // Folder order: the last save folder, then Documents, then the home folder, each used only if
    // it is an existing directory.
    QString folder = saveFolder_;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString proposed =
        QDir(folder).filePath(QDateTime::currentDateTime().toString(QStringLiteral("'aviary-log-'yyyyMMdd-HHmmss'.txt'")));
    const QString name = modalUi().saveFileName(this, kSaveLogCaption, proposed, kTextFilesFilter, QStringLiteral("txt"));
    if (name.isEmpty())
        return false;
    saveFolder_ = QFileInfo(name).absolutePath();

    QString text = toPlainText();
    // A non-empty log gets a final newline so the file ends on a complete line.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    QString error, reason;
    // The text is written as UTF-8; on failure the reason is shown and false is returned.
    if (!writeFileAtomically(name, text.toUtf8(), &error, &reason)) {
        modalUi().message(this, QString(), kCannotSaveLog.arg(name, reason), ModalUi::Icon::Error, ModalUi::Ok);
        return false;
    }
    return true;
}

void LogPane::clearPane()
{
    clear();
    shown_.clear();
    // Marked dirty so paneText reads the now empty document and the next showLog lays out its
    // whole text.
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
    // Only keys that produce text without Ctrl, Alt or Meta are forwarded, so shortcuts are not
    // sent as typed characters; the base class still handles every key.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        emit keyTyped(text);
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace aviary
