/*
 * Serves a table view from one list of gate rows that is replaced as a whole: setGates() swaps the
 * list within a model reset and the other methods read from it. data() checks the index and hands
 * display text to text(), which goes by the same column numbers as headerData(), so a new column
 * needs a case in both. A cell's Qt::UserRole carries the gate id, and rowOf() turns an id back
 * into a row.
 */
#include "gates/gatetablemodel.h"

GateTableModel::GateTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GateTableModel::setGates(QList<GateRow> gates)
{
    // Views drop their current row and selection on a reset, so a picked gate must be found again
    // by its id afterwards.
    beginResetModel();
    m_gates = std::move(gates);
    endResetModel();
}

int GateTableModel::rowOf(int gateId) const
{
    for (int row = 0; row < m_gates.size(); ++row) {
        if (m_gates.at(row).gateId == gateId)
            return row;
    }
    return -1;
}

int GateTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, which has no children in a table; only the root has rows.
    return parent.isValid() ? 0 : int(m_gates.size());
}

int GateTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString GateTableModel::text(const GateRow &gate, int column)
{
    const GateRules &rules = gate.rules;
    switch (column) {
    case Terminal:
        return gate.terminal.value_or(QString());
    case Gate:
        return gate.description;
    case MinSize:
        return rules.minSize;
    case MaxSize:
        return rules.maxSize;
    case Arrivals:
        return rules.arrivals;
    case Departures:
        return rules.departures;
    case Buffer:
        // A buffer of 15 shows as "15"; zero or less is blank.
        return rules.bufferMinutes > 0 ? QString::number(rules.bufferMinutes) : QString();
    case Stand:
        // Three states: unset is blank, true is "contact", false is "remote".
        if (rules.contact)
            return *rules.contact ? QStringLiteral("contact") : QStringLiteral("remote");
        return {};
    default:
        return {};
    }
}

QVariant GateTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_gates.size())
        return {};
    const GateRow &gate = m_gates.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return text(gate, index.column());
    if (role == Qt::UserRole)
        return gate.gateId;
    if (role == Qt::TextAlignmentRole && index.column() == Buffer)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant GateTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Terminal:
        return QStringLiteral("Terminal");
    case Gate:
        return QStringLiteral("Gate");
    case MinSize:
        return QStringLiteral("Smallest");
    case MaxSize:
        return QStringLiteral("Largest");
    case Arrivals:
        return QStringLiteral("Arrivals");
    case Departures:
        return QStringLiteral("Departures");
    case Buffer:
        return QStringLiteral("Buffer (min)");
    case Stand:
        return QStringLiteral("Stand");
    default:
        return {};
    }
}
