// The text source of a language file (the .tsv the build turns into .lng).
// Whatever the parser accepts is formatted and parsed again unchanged, and
// fits the binary format.
#include "FuzzSupport.h"
#include "LanguageSource.h"

using namespace aviary;
using namespace aviary::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    LanguageTable table;
    QString error;
    if (!LanguageSource::parse(text, &table, &error)) {
        check(!error.isEmpty(), "a refused source says why");
        return 0;
    }
    QByteArray binary;
    if (!LanguageFile::serialize(table, &binary, &error))
        fail(qPrintable(QStringLiteral("an accepted source builds a language file: ") + error));

    LanguageTable again;
    check(LanguageSource::parse(LanguageSource::format(table), &again, &error), "a formatted source parses");
    check(again.languages == table.languages && again.entries.size() == table.entries.size(),
          "a formatted source keeps its languages and entries");
    for (qsizetype i = 0; i < table.entries.size(); ++i)
        check(again.entries[i].key == table.entries[i].key && again.entries[i].texts == table.entries[i].texts,
              "a formatted source keeps every text");
    return 0;
}
