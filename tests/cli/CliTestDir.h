#pragma once
// A test fixture with a temporary folder, file helpers and the installed keys.
#include "ImageKeys.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class CliTestDir : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray read(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &p, const QByteArray &data)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The keys staged beside aviary-cli, which it uses.
    static QByteArray key(aviary::Model model = aviary::Model::Lark)
    {
        return aviary::ImageKeys::fromFile(QStringLiteral(AVIARY_BIN_DIR "/imagekeys.ini")).keyFor(model);
    }
    QTemporaryDir dir;
};
