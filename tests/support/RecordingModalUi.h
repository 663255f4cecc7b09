#pragma once
// A ModalUi for tests: answers from queues the test fills, records every
// question, and never opens a window. Installs itself for its lifetime.
#include "ModalUi.h"

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

namespace aviary::test {

class RecordingModalUi : public ModalUi
{
public:
    struct Call
    {
        enum Kind { Message, OpenFile, SaveFile, Input } kind;
        QString caption;
        QString text; // message text or prompt
        QString dir;  // file dialogs: the folder or proposed name
        int buttons = 0;
        Icon icon = Icon::None;
    };

    RecordingModalUi() { setModalUi(this); }
    ~RecordingModalUi() override { setModalUi(nullptr); }

    int message(QWidget *, const QString &caption, const QString &text, Icon icon, int buttons) override
    {
        calls.append({Call::Message, caption, text, QString(), buttons, icon});
        // As if the installer took time over the box: the program's event
        // loop runs under it meanwhile, as under a real modal box.
        if (whileOpen)
            whileOpen(text);
        if (!buttonAnswers.isEmpty())
            return buttonAnswers.takeFirst();
        // Discard: a test that says nothing about unsaved edits goes on as if there were none.
        for (int b : {Ok, Yes, Discard})
            if (buttons & b)
                return b;
        return Ok;
    }
    QString openFileName(QWidget *, const QString &caption, const QString &dir, const QString &) override
    {
        calls.append({Call::OpenFile, caption, QString(), dir});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &, const QString &) override
    {
        calls.append({Call::SaveFile, caption, QString(), dir});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    std::optional<QString> inputText(QWidget *, const QString &caption, const QString &prompt, const QString &) override
    {
        calls.append({Call::Input, caption, prompt});
        if (inputAnswers.isEmpty())
            return std::nullopt;
        return inputAnswers.takeFirst();
    }

    void showDifferences(QWidget *, const QString &caption, const QString &sideA, const QString &sideB,
                         const QVector<ConfigDifference> &list, const QString &summary) override
    {
        differences.append({caption, sideA, sideB, list, summary});
    }

    // Texts of the message boxes shown, in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const Call &c : calls)
            if (c.kind == Call::Message)
                texts << c.text;
        return texts;
    }
    int count(Call::Kind kind) const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.kind == kind;
        return n;
    }

    QList<Call> calls;
    // Runs while a message box is "open" (before it returns its answer).
    std::function<void(const QString &text)> whileOpen;
    QList<int> buttonAnswers; // next message answers; default Ok (or Yes, or Discard)
    QStringList fileAnswers;  // next file dialog answers; empty = cancelled
    QStringList inputAnswers; // next input answers; none = cancelled

    struct DifferenceList {
        QString caption, sideA, sideB;
        QVector<ConfigDifference> rows;
        QString summary;
    };
    QList<DifferenceList> differences; // every list of differences shown, in order
};

} // namespace aviary::test
