#include "db/pgpipeline.h"

#include "db/pgrows.h"
#include "db/pgwire.h"

#include <QSqlDriver>
#include <libpq-fe.h>

namespace {

// Rows a chunk of the cursor holds: the first come soon, and asking for the
// next costs the server little.
constexpr int kChunkRows = 1000;
// Chunks asked for at once, so the server never waits for the program.
constexpr int kChunksAhead = 2;

const QByteArray kCursorName = QByteArrayLiteral("ahead_rows");

} // namespace

PgPipeline::PgPipeline(Database &db)
    : m_db(db)
{
    m_settleSoon.setSingleShot(true);
    m_settleSoon.setInterval(0);
    QObject::connect(&m_settleSoon, &QTimer::timeout, [this] { settle(); });
}

PgPipeline::~PgPipeline()
{
    settle();
}

bool PgPipeline::start()
{
    if (m_open || m_connection != nullptr)
        return false;
    m_db.settlePendingRead();
    PGconn *connection = pgwire::connectionOf(m_db);
    // Only an idle connection: a transaction of the program's own must not
    // be taken over, nor a statement of Qt SQL's still handing out rows.
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK ||
        PQtransactionStatus(connection) != PQTRANS_IDLE ||
        !pgwire::driverChecksNotifications(m_db.connection().driver()) ||
        PQenterPipelineMode(connection) == 0)
        return false;
    m_connection = connection;
    m_open = true;
    m_db.setPendingRead(this);
    m_settleSoon.start();
    // Every row of a cursor is read: the server plans for all of them, not
    // for the first few.
    return sendQuery(QByteArrayLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"),
                     std::nullopt, Kind::Control, -1) &&
           sendQuery(QByteArrayLiteral("SET LOCAL cursor_tuple_fraction = 1"), std::nullopt,
                     Kind::Control, -1);
}

bool PgPipeline::breakOff()
{
    m_broken = true;
    pgwire::setFailure(m_db, QString::fromUtf8(PQerrorMessage(m_connection)), QString());
    return false;
}

bool PgPipeline::sendQuery(const QByteArray &sql, std::optional<qint64> value, Kind kind, int place)
{
    const QByteArray text = value ? QByteArray::number(*value) : QByteArray();
    const char *values[] = {text.constData()};
    // The value's type is the server's to infer from its column, as for the
    // values Qt's driver writes into its statements.
    if (PQsendQueryParams(m_connection, sql.constData(), value ? 1 : 0, nullptr, values, nullptr,
                          nullptr, 0) == 0) {
        return breakOff();
    }
    m_expected.push_back({kind, place});
    // The server keeps its answers until asked to send them: each is asked
    // for as soon as it is ready, not after the statements behind it.
    if (kind != Kind::Control && PQsendFlushRequest(m_connection) == 0) {
        return breakOff();
    }
    return true;
}

int PgPipeline::send(const QString &sql, std::optional<qint64> value)
{
    if (!m_open || m_broken)
        return -1;
    const int place = m_nextPlace++;
    return sendQuery(pgwire::numberedMarks(sql), value, Kind::Rows, place) ? place : -1;
}

int PgPipeline::sendCursor(const QString &sql, std::optional<qint64> value)
{
    if (!m_open || m_broken || m_cursor >= 0)
        return -1;
    const int place = m_nextPlace++;
    if (!sendQuery("DECLARE " + kCursorName + " NO SCROLL CURSOR FOR " + pgwire::numberedMarks(sql),
                   value, Kind::Declare, place))
        return -1;
    m_cursor = place;
    m_fetch = "FETCH " + QByteArray::number(kChunkRows) + " FROM " + kCursorName;
    for (int i = 0; i < kChunksAhead; ++i) {
        if (!sendFetch())
            return -1;
    }
    return place;
}

bool PgPipeline::sendFetch()
{
    return sendQuery(m_fetch, std::nullopt, Kind::Fetch, m_cursor);
}

bool PgPipeline::flush()
{
    if (!m_open || m_broken)
        return false;
    if (PQflush(m_connection) != 0) {
        return breakOff();
    }
    return true;
}

PGresult *PgPipeline::nextResult()
{
    PGresult *result = nullptr;
    // A statement's answer, then a null that ends it; a sync has no null.
    for (int i = 0; i < 2; ++i) {
        const pgwire::Wait wait = pgwire::waitForAnswer(m_connection, pgwire::answerDeadline(m_db));
        if (wait != pgwire::Wait::Answered) {
            PQclear(result);
            breakOff();
            if (wait == pgwire::Wait::OutOfTime)
                pgwire::setNoAnswer(m_db);
            return nullptr;
        }
        PGresult *next = PQgetResult(m_connection);
        if (i == 0) {
            result = next;
            if (result == nullptr || PQresultStatus(result) == PGRES_PIPELINE_SYNC)
                break;
        } else {
            PQclear(next);
        }
    }
    if (result == nullptr)
        breakOff();
    return result;
}

bool PgPipeline::holds(int place) const
{
    if (!m_open || m_broken || m_aborted)
        return false;
    for (const Expected &expected : m_expected) {
        if (expected.place == place)
            return true;
    }
    return false;
}

PgPipeline::Answer PgPipeline::reach(int place, Kind kind)
{
    while (!m_expected.empty()) {
        const Expected front = m_expected.front();
        if (front.place == place && front.kind == kind)
            return Answer::Rows;
        m_expected.pop_front();
        PGresult *result = nextResult();
        if (result == nullptr)
            return Answer::Failed;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            PQclear(result);
            continue;
        }
        // The server skips all after a refused statement. The refusal of the
        // cursor itself is the failure of its rows.
        if (front.place == place)
            return fail(result);
        PQclear(result);
        m_aborted = true;
        return Answer::Gone;
    }
    return Answer::Gone;
}

PgPipeline::Answer PgPipeline::fail(PGresult *result)
{
    m_aborted = true;
    const bool refused = PQresultStatus(result) != PGRES_PIPELINE_ABORTED;
    if (refused)
        pgwire::setFailure(m_db, result);
    PQclear(result);
    if (!refused)
        return Answer::Gone;
    // The server skips the rest: the transaction ends now, its failure kept.
    settle();
    return Answer::Failed;
}

PGresult *PgPipeline::rowsAt(int place, Kind kind, Answer &why)
{
    why = reach(place, kind);
    if (why != Answer::Rows)
        return nullptr;
    m_expected.pop_front();
    PGresult *result = nextResult();
    if (result == nullptr) {
        why = Answer::Failed;
        return nullptr;
    }
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        why = fail(result);
        return nullptr;
    }
    return result;
}

PgPipeline::Answer PgPipeline::take(int place, PgRows &rows)
{
    if (!holds(place) || place == m_cursor)
        return Answer::Gone;
    Answer why = Answer::Gone;
    PGresult *result = rowsAt(place, Kind::Rows, why);
    if (result != nullptr)
        rows.adopt(result);
    return why;
}

PgPipeline::Answer PgPipeline::nextChunk(int place, PgRows &rows, bool &last)
{
    last = false;
    if (place != m_cursor || m_cursorDone || !holds(place))
        return Answer::Gone;
    Answer why = Answer::Gone;
    PGresult *result = rowsAt(place, Kind::Fetch, why);
    if (result == nullptr)
        return why;
    // A chunk short of full is the last; the fetches still on their way
    // then bring none.
    m_cursorDone = PQntuples(result) < kChunkRows;
    last = m_cursorDone;
    if (!m_cursorDone && (!sendFetch() || !flush())) {
        PQclear(result);
        return Answer::Failed;
    }
    rows.adopt(result);
    return Answer::Rows;
}

void PgPipeline::drainTo(int status)
{
    while (!m_broken) {
        PGresult *result = nextResult();
        if (result == nullptr)
            return;
        const bool reached = PQresultStatus(result) == status;
        PQclear(result);
        if (reached)
            return;
    }
}

bool PgPipeline::sendEnd(const char *statement)
{
    const bool sent =
        PQsendQueryParams(m_connection, statement, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    return sent && PQpipelineSync(m_connection) != 0;
}

void PgPipeline::finish()
{
    if (!m_open || m_broken || m_finished)
        return;
    m_expected.clear();
    m_finished = sendEnd("COMMIT") && PQflush(m_connection) == 0;
    if (!m_finished)
        settle();
}

void PgPipeline::settle()
{
    if (!m_open)
        return;
    m_open = false;
    m_settleSoon.stop();
    m_db.forgetPendingRead(this);
    if (!m_broken) {
        // What nobody took is read and thrown away; then the transaction
        // ends: with a commit when all went through, else with a rollback,
        // since the server skipped all after a refused statement.
        m_expected.clear();
        if (m_finished || sendEnd("COMMIT"))
            drainTo(PGRES_PIPELINE_SYNC);
        else
            m_broken = true;
        if (!m_broken && PQtransactionStatus(m_connection) != PQTRANS_IDLE) {
            if (sendEnd("ROLLBACK"))
                drainTo(PGRES_PIPELINE_SYNC);
        }
        if (!m_broken)
            PQexitPipelineMode(m_connection);
    }
    m_expected.clear();
    if (m_db.isOpen())
        pgwire::checkNotifications(m_db.connection().driver());
}
