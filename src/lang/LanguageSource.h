#pragma once
// The reviewable text form of a language file, kept in the repository and
// turned into the binary file at build time. Tab-separated, one entry a line:
//
//   # comment
//   Key<TAB>English<TAB>Lietuvių          (the header: "Key", then the languages)
//   MainForm<TAB>Aviary<TAB>Aviary
//
// In fields, \t, \n, \r and \\ stand for a tab, a line feed, a carriage
// return and a backslash. Blank lines and lines starting with "#" are skipped.
#include "LanguageFile.h"

#include <QString>

namespace aviary::LanguageSource {

// False with "line N: reason" when the text is not a valid source: a missing
// header, a line with the wrong number of fields, a key given twice, a
// string too long for the binary format.
bool parse(const QString &text, LanguageTable *table, QString *error);
QString format(const LanguageTable &table);

QString escape(const QString &field);
QString unescape(const QString &field);

} // namespace aviary::LanguageSource
