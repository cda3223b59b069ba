#pragma once

#include <QString>

namespace fusato {

// The directory of the running executable, ending in a separator.
QString ProgramDirectory();

// The executable's file name without its extension; ASCII letters in
// capitals when upperCase is set.
QString ExecutableBaseName(bool upperCase);

// The executable's path with its extension replaced by ".INI" (appended when
// it has none). Empty when the executable's path cannot be known.
QString SettingsFilePath();

// Settings helpers. An empty path stands for SettingsFilePath().
//
// Sections and keys match without regard to case. Any name can be used: one
// that the file cannot carry as it is (a "]" in a section name, say) is
// stored in an escaped form, which reads find again. Each write holds a lock
// beside the file around its read-modify-write and replaces the file
// atomically, so concurrent writers of different keys keep each other's keys
// and an interrupted write leaves the previous file whole. Every other key,
// section and comment is kept.
//
// A write that cannot be done returns false with "Impossible d'écrire dans
// <path>"; a file without write permission bits is never written (see
// replaceFile). Reads never fail: a missing or unreadable file, section or key
// gives the default; a stored empty value reads back as empty.
//
// The file is read as UTF-8, or as Windows-1252 when it is not valid UTF-8
// (files written by earlier Windows versions), and written as UTF-8.
// Values are kept on one line: each line break in a value is stored as one
// blank, and a value with outer blanks or outer quotes is stored between
// double quotes, which reads strip. Values read back up to 2047 characters.
bool WriteSettingString(const QString &section, const QString &key, const QString &value,
                        const QString &path = {}, QString *errorMessage = nullptr);
QString ReadSettingString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &path = {});

// Integers are stored in decimal and read with parseInteger's syntax; a
// stored value that does not convert reads as the default.
bool WriteSettingInteger(const QString &section, const QString &key, int value,
                         const QString &path = {}, QString *errorMessage = nullptr);
int ReadSettingInteger(const QString &section, const QString &key, int defaultValue,
                       const QString &path = {});

// "Impossible d'écrire dans <path>"
QString cannotWriteMessage(const QString &path);

} // namespace fusato
