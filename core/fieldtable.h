#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace fusato {

// The arguments of a whole, unsplit command line, the program's path first,
// read the way the practice software's gateway quotes them: blanks and
// control characters separate arguments, a double quote opens or closes a
// quoted run (never collected), pairs of double quotes where an argument
// begins are skipped, and a backslash is an ordinary character.
QStringList commandLineArguments(QStringView commandLine);
// Argument 1 of such a command line.
QString fieldArgumentFromCommandLine(QStringView commandLine);

// The entries "0=…", "1=…", … of a field argument: one per piece between
// semicolons, each piece kept exactly as written, double quotes included
// (whoever started the program has already taken the quoting away).
QStringList fieldEntries(const QString &fieldArgument);

// The six entries used when the program is started without fields.
QStringList defaultFieldEntries();

// The field table: an ordered list of "key=value" texts, the key being what
// stands before the first "=". Keys need not be unique; a lookup takes the
// first match. As a model it has two columns, key and value, and an empty
// table still reports one row, blank and not backed by an entry, so that a
// grid over it always has a cell to type in; typing there creates an entry
// with an empty key.
class FieldTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { KeyColumn, ValueColumn };

    explicit FieldTable(QObject *parent = nullptr);

    void setEntries(const QStringList &entries);
    QStringList entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    int FieldCount() const;
    // The value of the first entry whose key is n in decimal; empty when none.
    QString FieldValue(int fieldNumber) const;

    QString key(int position) const;
    QString value(int position) const;
    void setValue(int position, const QString &value);
    // A new entry with an empty key and an empty value at position.
    void insertEntry(int position);
    void removeEntry(int position);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    QStringList m_entries;
};

} // namespace fusato
