/*
 * Reads gates back through the plan's other connection, so tests see what is stored and not what
 * the session holds. A failed query in gateRows becomes a single text with the error, which then
 * shows in the failed comparison.
 */
#include "gatesplan.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString valueText(const QVariant &value)
{
    // Tested before the type, since a NULL text column would otherwise print as ''.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QString)
        return u'\'' + value.toString() + u'\'';
    return value.toString();
}

} // namespace

QStringList gateRows(Plan &plan)
{
    QSqlQuery q;
    if (!plan.other.exec(q, QStringLiteral("SELECT GateID, GateTerminal, GateDescription, "
                                           "GateMinSize, GateMaxSize, GateArrivals, "
                                           "GateDepartures, GateBuffer, GateContact FROM Gates "
                                           "ORDER BY GateID")))
        return {QStringLiteral("unreadable: ") + plan.other.lastErrorText()};
    QStringList out;
    while (q.next()) {
        QStringList columns{u'g' + q.value(0).toString()};
        // Starts at 1 because the id already leads the row.
        for (int i = 1; i < q.record().count(); ++i)
            columns << valueText(q.value(i));
        out << columns.join(u' ');
    }
    return out;
}

GateRow storedGate(Plan &plan, int gateId)
{
    std::optional<GateRow> stored;
    plan.otherRows.gate(gateId, stored);
    return stored.value_or(GateRow{});
}
