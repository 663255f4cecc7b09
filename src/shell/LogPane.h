#pragma once
// The log pane RichEdit1. The receive pipeline rewrites it from its mirror;
// other code adds lines. Carriage returns are not shown (a CR LF pair is one
// line break), and a rewrite that only extends what the pane shows appends
// the new tail instead of laying out the whole text again.
#include "ReceivePipeline.h"

#include <QPlainTextEdit>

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

signals:
    // A character typed into the pane, before the pane inserts it.
    void keyTyped(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scrollToEnd();

    QString shown_;     // the text last given to showLog
    bool dirty_ = true; // the document changed since
    bool updating_ = false;
};

} // namespace aviary
