// aviary-cli diff between two files, and write --verify against the simulated Lark.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "LarkLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// Fixture whose helpers build Lark configuration files through aviary-cli itself and read the Lark
// layout's defaults, so the expected diff lines follow the layout rather than fixed strings.
class CliCompare : public CliTestDir
{
protected:
    // Pipes the JSON into aviary-cli encode through standard input ("-"); a failed encode is
    // recorded as a test failure, but the path is still returned.
    QString encoded(const char *name, const QByteArray &json)
    {
        const QString file = path(name);
        const CliRun run = runCli({"encode", "--model", "lark", "-", "-o", file}, json);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
    // The Lark defaults, and the same with one field and one table cell changed.
    QString plainFile() { return encoded("a.ncfg", R"({"model": "lark"})"); }
    // The two empty objects leave inputs rows 0 and 1 at their defaults, so only the account
    // number and row 2's alarmCode differ from plainFile.
    QString changedFile()
    {
        return encoded("b.ncfg", R"({"accountNumber": "12EF", "inputs": [{}, {}, {"alarmCode": "00000ABCD"}]})");
    }
    static QString defaultText(const QString &key) { return larkLayout().defaults().text(key); }
    // std::get throws std::bad_variant_access if the default cell does not hold a QString.
    static QString defaultCell(int row, const QString &column)
    {
        return std::get<QString>(larkLayout().defaults().cell("inputs", row, column).value());
    }
};

} // namespace

TEST_F(CliCompare, DiffListsTheChangedFieldAndCellOnly)
{
    const QString a = plainFile();
    const QString b = changedFile();

    // Exit 1 is diff's "they differ" status. Each text line is caption, value in a and value in b,
    // separated by tabs; a cell is prefixed by its table and a one-based row, so row index 2
    // prints as "row 3".
    const CliRun text = runCli({"diff", "--model", "lark", a, b});
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"Account Number\t" + defaultText("accountNumber") + "\t12EF",
                                  "inputs row 3: Alarm Code\t" + defaultCell(2, "alarmCode") + "\t00000ABCD"}));

    const CliRun json = runCli({"diff", "--model", "lark", "--json", a, b});
    EXPECT_EQ(json.exitCode, 1) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["model"].toString(), "lark");
    const QJsonArray rows = root["differences"].toArray();
    // Asserting the count first keeps rows[1] from being read when a difference is missing; the
    // field is listed before the cell.
    ASSERT_EQ(rows.size(), 2) << json.out.toStdString();
    const QJsonObject field = rows[0].toObject();
    EXPECT_EQ(field["key"].toString(), "accountNumber");
    EXPECT_EQ(field["caption"].toString(), "Account Number");
    EXPECT_EQ(field["a"].toString(), defaultText("accountNumber"));
    EXPECT_EQ(field["b"].toString(), "12EF");
    const QJsonObject cell = rows[1].toObject();
    EXPECT_EQ(cell["table"].toString(), "inputs");
    EXPECT_EQ(cell["row"].toInt(), 2);
    EXPECT_EQ(cell["caption"].toString(), "Alarm Code");
    EXPECT_EQ(cell["a"].toString(), defaultCell(2, "alarmCode"));
    EXPECT_EQ(cell["b"].toString(), "00000ABCD");
}

TEST_F(CliCompare, EqualFilesAndUnreadableOnes)
{
    const QString b = changedFile();
    const QByteArray copy = read(b);
    write(path("copy.ncfg"), copy);

    const CliRun same = runCli({"diff", "--model", "lark", b, path("copy.ncfg")});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();
    // Here a comes from standard input, so "-" must decode the same way as a named file.
    const CliRun sameJson = runCli({"diff", "--model", "lark", "--json", "-", b}, copy);
    EXPECT_EQ(sameJson.exitCode, 0) << sameJson.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(sameJson.out).object()["differences"].toArray().isEmpty());

    QByteArray damaged = copy;
    // Flipping bit 0x40 of byte 100 turns the copy into a file that diff must reject.
    damaged[100] = char(damaged[100] ^ 0x40);
    write(path("damaged.ncfg"), damaged);
    // A damaged file, a missing file and a lone operand all give status 2, with nothing on
    // standard output.
    for (const QStringList &args : {QStringList{"diff", "--model", "lark", b, path("damaged.ncfg")},
                                    QStringList{"diff", "--model", "lark", b, path("missing.ncfg")},
                                    QStringList{"diff", "--model", "lark", b}}) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(CliCompare, WriteVerifyReadsBackWhatTheDeviceStores)
{
    const QString file = changedFile();
    DevsimProcess good({"--model", "lark", "--blank"});
    ASSERT_FALSE(good.port().isEmpty()) << good.log().toStdString();
    // Against this simulator the read-back must match: standard error carries both the send and
    // the verification, and standard output stays empty.
    const CliRun verified = runCli({"write", "--verify", "--model", "lark", "--port", good.port(), file});
    EXPECT_EQ(verified.exitCode, 0) << verified.err.toStdString();
    EXPECT_TRUE(verified.err.contains("Configuration was sent"));
    EXPECT_TRUE(verified.err.contains("Verified")) << verified.err.toStdString();
    EXPECT_TRUE(verified.out.isEmpty());

    // A device that keeps one byte of the account number other than sent.
    const FieldDescriptor *account = larkLayout().field("accountNumber");
    ASSERT_NE(account, nullptr);
    DevsimProcess altering({"--model", "lark", "--blank", "--alter-byte", QString::number(account->offset)});
    ASSERT_FALSE(altering.port().isEmpty()) << altering.log().toStdString();
    const CliRun failed = runCli({"write", "--verify", "--model", "lark", "--port", altering.port(), file});
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("Configuration was sent"));
    EXPECT_FALSE(failed.err.contains("Verified"));
    // What the device then holds, worked out from the file.
    QByteArray image = ConfigFile::decode(Model::Lark, read(file), key()).image;
    // Flipping bit 0x01 of that byte mirrors the change expected from the altering simulator,
    // which gives the account text the device would hand back.
    image[account->offset] = char(image[account->offset] ^ 0x01);
    const QString stored = larkLayout().decode(image).text("accountNumber");
    EXPECT_NE(stored, "12EF");
    // A failed verify prints each mismatch on standard output in the same form as a diff line:
    // caption, value sent, value stored.
    EXPECT_EQ(QString::fromUtf8(failed.out), "Account Number\t12EF\t" + stored + "\n");

    // A device that takes the write but never finishes its read answer.
    DevsimProcess truncating({"--model", "lark", "--blank", "--truncate", "100"});
    ASSERT_FALSE(truncating.port().isEmpty()) << truncating.log().toStdString();
    // A cut-off read answer fails the verify with exit 1 after the send has succeeded, and it is
    // reported as a read-back failure rather than as a mismatch.
    const CliRun unread = runCli({"write", "--verify", "--model", "lark", "--port", truncating.port(), file});
    EXPECT_EQ(unread.exitCode, 1) << unread.err.toStdString();
    EXPECT_TRUE(unread.err.contains("Configuration was sent"));
    EXPECT_TRUE(unread.err.contains("could not be read back")) << unread.err.toStdString();
    EXPECT_FALSE(unread.err.contains("Verified"));
}
