// The binary language files as Phrasebook and the program read them: a .lng
// table or a .exp export. Whatever the reader accepts is written back and
// read again unchanged.
//
// Input: a selector byte (bit 0 clear: .lng, set: .exp), then the file.
#include "FuzzSupport.h"
#include "LanguageFile.h"

using namespace aviary;
using namespace aviary::fuzz;

namespace {

bool sameTable(const LanguageTable &a, const LanguageTable &b)
{
    if (a.languages != b.languages || a.entries.size() != b.entries.size())
        return false;
    for (qsizetype i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].key != b.entries[i].key || a.entries[i].texts != b.entries[i].texts)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    QString error;
    if (data[0] & 1) {
        QList<ExportRecord> records;
        if (!LanguageFile::parseExport(bytes, &records, &error)) {
            check(!error.isEmpty(), "a refused export says why");
            return 0;
        }
        for (const ExportRecord &record : std::as_const(records))
            if (!LanguageFile::fits(record.key) || !LanguageFile::fits(record.text))
                return 0; // a text that is not valid UTF-8 grows when decoded
        QList<ExportRecord> again;
        check(LanguageFile::parseExport(LanguageFile::serializeExport(records), &again, &error),
              "a written export reads back");
        check(again.size() == records.size(), "an export reads back whole");
        for (qsizetype i = 0; i < records.size(); ++i)
            check(again[i].key == records[i].key && again[i].text == records[i].text, "an export reads back unchanged");
        return 0;
    }
    LanguageTable table;
    if (!LanguageFile::parse(bytes, &table, &error)) {
        check(!error.isEmpty(), "a refused language file says why");
        return 0;
    }
    QByteArray written;
    if (!LanguageFile::serialize(table, &written, &error))
        return 0; // a text that is not valid UTF-8 grows when decoded; the writer refuses it
    LanguageTable again;
    check(LanguageFile::parse(written, &again, &error), "a written language file reads back");
    check(sameTable(table, again), "a language file reads back unchanged");
    return 0;
}
