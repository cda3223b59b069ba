#include "fieldtable.h"

using namespace Qt::StringLiterals;

namespace fusato {

// Blanks and control characters, as the command line treats them. A NUL
// ends the text, as it would a C string.
static bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

static QStringView upToNul(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}

static QString readArgument(QStringView line, qsizetype &pos)
{
    const qsizetype n = line.size();
    for (;;) {
        while (pos < n && isBlank(line[pos]))
            ++pos;
        if (pos + 1 < n && line[pos] == u'"' && line[pos + 1] == u'"')
            pos += 2;
        else
            break;
    }
    QString argument;
    bool quoted = false;
    for (; pos < n; ++pos) {
        const QChar c = line[pos];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && isBlank(c))
            break;
        else
            argument.append(c);
    }
    return argument;
}

QStringList commandLineArguments(QStringView commandLine)
{
    const QStringView line = upToNul(commandLine);
    QStringList arguments;
    qsizetype pos = 0;
    // An argument is only ever empty at the end of the line.
    for (QString argument = readArgument(line, pos); !argument.isEmpty(); argument = readArgument(line, pos))
        arguments.append(argument);
    return arguments;
}

QString fieldArgumentFromCommandLine(QStringView commandLine)
{
    return commandLineArguments(commandLine).value(1);
}

QStringList fieldEntries(const QString &fieldArgument)
{
    const QList<QStringView> pieces = QStringView(fieldArgument).split(u';');
    QStringList entries;
    entries.reserve(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i)
        entries.append(QString::number(i) + u'=' + pieces.at(i));
    return entries;
}

QStringList defaultFieldEntries()
{
    return {u"0=Titre"_s, u"1=Nom"_s, u"2=Prénom"_s, u"3=Rue"_s, u"4=Code"_s, u"5=Ville"_s};
}

static QStringView keyOf(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QStringView() : QStringView(entry).first(eq);
}

static QStringView valueOf(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QStringView(entry) : QStringView(entry).sliced(eq + 1);
}

FieldTable::FieldTable(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FieldTable::setEntries(const QStringList &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int FieldTable::FieldCount() const
{
    return int(m_entries.size());
}

QString FieldTable::FieldValue(int fieldNumber) const
{
    const QString key = QString::number(fieldNumber);
    for (const QString &entry : m_entries) {
        if (keyOf(entry) == key)
            return valueOf(entry).toString();
    }
    return {};
}

QString FieldTable::key(int position) const
{
    return keyOf(m_entries.value(position)).toString();
}

QString FieldTable::value(int position) const
{
    return valueOf(m_entries.value(position)).toString();
}

void FieldTable::setValue(int position, const QString &value)
{
    setData(index(position, ValueColumn), value);
}

void FieldTable::insertEntry(int position)
{
    insertRows(position, 1);
}

void FieldTable::removeEntry(int position)
{
    removeRows(position, 1);
}

int FieldTable::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return qMax(1, FieldCount());
}

int FieldTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant FieldTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() >= FieldCount())
        return QString();
    return index.column() == KeyColumn ? key(index.row()) : value(index.row());
}

QVariant FieldTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case KeyColumn:
        return u"Clé"_s;
    case ValueColumn:
        return u"Valeur"_s;
    }
    return {};
}

Qt::ItemFlags FieldTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == KeyColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool FieldTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ValueColumn || role != Qt::EditRole)
        return false;
    const int row = index.row();
    const QString text = value.toString();
    if (row >= FieldCount()) {
        if (row != 0 || !isEmpty() || text.isEmpty())
            return false;
        // Typing in the blank row of an empty table.
        m_entries.append(u'=' + text);
    } else {
        const QString current = m_entries.at(row);
        if (valueOf(current) == text)
            return true;
        m_entries[row] = keyOf(current).toString() + u'=' + text;
    }
    Q_EMIT dataChanged(this->index(row, KeyColumn), this->index(row, ValueColumn));
    return true;
}

// An empty table shows one blank row, so the first entry inserted into it
// takes that row over, and removing the last entry leaves it.
bool FieldTable::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > FieldCount() || count < 1)
        return false;
    const bool wasEmpty = isEmpty();
    if (wasEmpty && count > 1)
        beginInsertRows({}, 1, count - 1);
    else if (!wasEmpty)
        beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_entries.insert(row, u"="_s);
    if (!wasEmpty || count > 1)
        endInsertRows();
    if (wasEmpty)
        Q_EMIT dataChanged(index(0, KeyColumn), index(0, ValueColumn));
    return true;
}

bool FieldTable::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > FieldCount())
        return false;
    const bool emptied = count == FieldCount();
    if (emptied && count > 1)
        beginRemoveRows({}, 1, count - 1);
    else if (!emptied)
        beginRemoveRows({}, row, row + count - 1);
    m_entries.remove(row, count);
    if (!emptied || count > 1)
        endRemoveRows();
    if (emptied)
        Q_EMIT dataChanged(index(0, KeyColumn), index(0, ValueColumn));
    return true;
}

} // namespace fusato
