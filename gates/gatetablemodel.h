#pragma once

#include "db/records.h"

#include <QAbstractTableModel>
#include <QList>

// The plan's gates as the Gates dialog lists them, one row a gate in the
// schedule's order: terminal, gate and every rule, read-only (changes go
// through the dialog's entries, each one step of the plan session).
class GateTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Terminal,
        Gate,
        MinSize,
        MaxSize,
        Arrivals,
        Departures,
        Buffer,
        Stand,
        ColumnCount
    };

    explicit GateTableModel(QObject *parent = nullptr);

    void setGates(QList<GateRow> gates);
    const QList<GateRow> &gates() const { return m_gates; }
    const GateRow &gate(int row) const { return m_gates.at(row); }
    // The row of the gate with that id; -1 when it is not listed.
    int rowOf(int gateId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // What a cell shows: blank where the gate leaves the rule empty.
    static QString text(const GateRow &gate, int column);

private:
    QList<GateRow> m_gates;
};
