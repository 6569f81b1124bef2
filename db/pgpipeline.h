#pragma once

#include "db/database.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <deque>
#include <optional>

class PgRows;
struct pg_conn;
struct pg_result;

// Reads sent at once on the connection Qt SQL opened to a server plan, in
// one read-only transaction that sees one state of the plan: the server
// works on the next statement while the program reads the answer to the one
// before. A cursor's rows come in chunks, so the program reads the first
// while the server still sends the rest.
//
// The connection takes nothing else meanwhile: Database settles the
// pipeline before any statement of its own, and the pipeline settles itself
// when the event loop next runs, so its transaction never waits on anyone.
class PgPipeline final : public PendingRead
{
public:
    explicit PgPipeline(Database &db);
    ~PgPipeline();
    PgPipeline(const PgPipeline &) = delete;
    PgPipeline &operator=(const PgPipeline &) = delete;

    // Opens the transaction. False, with nothing sent, when the connection
    // is not a server's or is busy with a statement or a transaction.
    bool start();
    // Sends a statement written with ? for its value, if it has one; its
    // answer is taken with take(). Gives the statement's place in the
    // pipeline, or -1 when the pipeline is not open.
    int send(const QString &sql, std::optional<qint64> value);
    // Sends a cursor over such a statement; its rows are taken with
    // nextChunk().
    int sendCursor(const QString &sql, std::optional<qint64> value);
    // Hands what was sent to the server.
    bool flush();

    enum class Answer {
        Rows,   // rows holds them
        Failed, // the server refused the statement or did not answer; the reason is in db
        Gone    // the pipeline was settled or went past it: read it the usual way
    };
    // The answer to the statement at place; answers before it nobody took
    // are thrown away.
    Answer take(int place, PgRows &rows);
    // The cursor's next rows; last is set with its last chunk (which may
    // hold none).
    Answer nextChunk(int place, PgRows &rows, bool &last);

    // Ends the transaction without waiting for the server's word on it:
    // that is read by settle(), when the connection is next wanted.
    void finish();

    bool isOpen() const { return m_open; }
    // Whether the answer at place may still be taken.
    bool holds(int place) const;
    void settle() override;

private:
    enum class Kind { Control, Rows, Declare, Fetch };
    struct Expected
    {
        Kind kind;
        int place;
    };

    // The connection failed: nothing more is read; false, the reason kept.
    bool breakOff();
    bool sendQuery(const QByteArray &sql, std::optional<qint64> value, Kind kind, int place);
    bool sendFetch();
    // Sends the statement that ends the transaction, and the sync after it.
    bool sendEnd(const char *statement);
    // The next answer, or null when the connection failed (kept in db).
    pg_result *nextResult();
    // Throws away the answers before the one at place: Rows once it is
    // next, else why it cannot be taken.
    Answer reach(int place, Kind kind);
    // The rows answering the statement at place, or null with why not.
    pg_result *rowsAt(int place, Kind kind, Answer &why);
    Answer fail(pg_result *result);
    void drainTo(int status);

    Database &m_db;
    pg_conn *m_connection = nullptr;
    QTimer m_settleSoon;
    std::deque<Expected> m_expected;
    int m_nextPlace = 0;
    bool m_open = false;
    bool m_broken = false;   // the connection failed; nothing more is read
    bool m_aborted = false;  // a statement failed; the server skips the rest
    bool m_finished = false; // the commit and the sync are sent
    // The one cursor: its place, its fetch statement, and whether its last
    // rows came.
    int m_cursor = -1;
    QByteArray m_fetch;
    bool m_cursorDone = false;
};
