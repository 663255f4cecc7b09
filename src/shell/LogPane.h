#pragma once
// The log pane (object name RichEdit1). The receive pipeline rewrites it from its mirror;
// other code adds lines. Carriage returns are not shown (a CR LF pair is one
// line break), and a rewrite that only extends what the pane shows appends
// the new tail instead of laying out the whole text again. Lines added here
// are held to the same bound as the received text (LogMirror), so the pane
// never grows without end. Its menu offers "Copy" and "Save Log…".
#include "ReceivePipeline.h"

#include <QPlainTextEdit>

class QAction;

namespace aviary {

class LogPane : public QPlainTextEdit, public ReceivePipeline::Pane
{
    Q_OBJECT

public:
    explicit LogPane(QWidget *parent = nullptr);

    QString paneText() const override;
    void showLog(const QString &text) override;
    // A new line at the end ("Lines.Add").
    void addLine(const QString &line);
    void clearPane();

    QAction *copyLogAction() const { return copyLogAction_; } // "Copy": the selection, or the whole log without one
    QAction *saveLogAction() const { return saveLogAction_; } // "Save Log…": the whole log as UTF-8 text
    void copyLog();
    // Asks for a file name and writes the log; false when cancelled or failed
    // (the failure has been shown).
    bool saveLog();

signals:
    // A character typed into the pane, before the pane inserts it.
    void keyTyped(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scrollToEnd();
    void trimToBound();

    QAction *copyLogAction_ = nullptr;
    QAction *saveLogAction_ = nullptr;
    QString shown_;     // the text last given to showLog
    bool dirty_ = true; // the document changed since
    bool updating_ = false;
    QString saveFolder_; // where the last log was saved
};

} // namespace aviary
