// SPDX-License-Identifier: GPL-3.0-or-later
#include <libpq-fe.h>

#include <string>

#include "scores/connection_pool.h"
#include "scores/database.h"
#include "scores/schema.h"

namespace vex::scores {
namespace {

// Taken by each server while it brings the schema up to date, so that servers starting
// together take each step once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7420171)";

// ensureOpen prepares under this name and runOnce executes by it, so both must pass the same enum
// value.
std::string statementName(int index) {
    return "vex_" + std::to_string(index);
}

// Owns one libpq result and frees it on every way out, exceptions included. Copying is deleted
// because two owners would free it twice; PQclear accepts null.
struct Result {
    PGresult* result;
    explicit Result(PGresult* r) : result(r) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(result); }
};

// One libpq connection, which only one thread may use at a time. Migration uses connect and exec,
// which need no tables; ordinary queries go through run, which opens and prepares on demand.
class PostgresConnection {
  public:
    explicit PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;
    ~PostgresConnection() {
        if (connection_) PQfinish(connection_);
    }

    // Connects (again, after the database went away) and prepares every statement.
    void ensureOpen() {
        // libpq reports the state as of its last call, so a connection lost while idle still looks
        // good here. run deals with that case.
        if (connection_ && PQstatus(connection_) == CONNECTION_OK) return;
        connect();
        // Prepared statements belong to a session, so every new connection needs them again.
        // Statement values must run from 0 without gaps, with Count last.
        for (int i = 0; i < static_cast<int>(Statement::Count); ++i) {
            // No parameter types are given; the server infers them from use, so $2 in Rank becomes
            // a BIGINT like the score it is compared with.
            Result prepared(PQprepare(connection_, statementName(i).c_str(),
                                      statementText(static_cast<Statement>(i)), 0, nullptr));
            check(prepared.result, PGRES_COMMAND_OK);
        }
    }

    void connect() {
        // Frees the old connection first, which is what makes this usable for connecting again.
        if (connection_) PQfinish(connection_);
        connection_ = PQconnectdb(conninfo_.c_str());
        if (PQstatus(connection_) != CONNECTION_OK) {
            // PQconnectdb returns an object even on failure. Its message lives inside that object,
            // so it is copied before PQfinish frees it.
            const std::string why = oneLine(PQerrorMessage(connection_));
            PQfinish(connection_);
            // Null keeps the destructor and the next connect from freeing the same object again.
            connection_ = nullptr;
            throw DatabaseError("PostgreSQL: " + why);
        }
        // Notices (such as "table exists, skipping") are not the server's problems to print.
        PQsetNoticeProcessor(
            connection_, [](void*, const char*) {}, nullptr);
    }

    // PQexec accepts several statements in one string, which the migration steps rely on: a step
    // makes a table and its index in one call.
    void exec(const std::string& sql) {
        Result result(PQexec(connection_, sql.c_str()));
        const ExecStatusType status = PQresultStatus(result.result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail();
    }

    // An empty table gives 0, so step 1 runs on a new database. The aggregate yields one row in
    // either case, so reading row 0 is valid.
    int schemaVersion() {
        exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        Result result(PQexec(connection_, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        check(result.result, PGRES_TUPLES_OK);
        return std::stoi(PQgetvalue(result.result, 0, 0));
    }

    // A connection that died since its last use (the database restarted) is made again once;
    // a repeated statement is harmless, as an insert of a stored replay does nothing.
    std::vector<Row> run(Statement which, const std::vector<Value>& values) {
        try {
            return runOnce(which, values);
        } catch (const DatabaseError&) {
            // A healthy connection means the statement itself failed, and repeating it would fail
            // again. A null one means that connecting has just failed. Only a connection that
            // broke during use is tried again, and a second failure reaches the caller.
            if (!connection_ || PQstatus(connection_) == CONNECTION_OK) throw;
            return runOnce(which, values);
        }
    }

  private:
    std::vector<Row> runOnce(Statement which, const std::vector<Value>& values) {
        ensureOpen();
        // Owns the bytes that pointers refers to. It has its full size from the start because
        // growing it would move short strings and leave those pointers dangling.
        std::vector<std::string> texts(values.size());
        std::vector<const char*> pointers(values.size());
        std::vector<int> lengths(values.size());
        std::vector<int> formats(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            texts[i] = v.kind == Value::Kind::Integer ? std::to_string(v.integer) : v.text;
            pointers[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
            // Format 1 sends bytes by length, zero bytes included; libpq ignores the length of a
            // text parameter and stops at its first zero byte.
            formats[i] = v.kind == Value::Kind::Bytes ? 1 : 0;
        }
        // The replay's bytes come back as they are; every other answer is text.
        const int resultFormat = which == Statement::Replay ? 1 : 0;
        const int index = static_cast<int>(which);
        Result result(PQexecPrepared(connection_, statementName(index).c_str(),
                                     static_cast<int>(values.size()), pointers.data(),
                                     lengths.data(), formats.data(), resultFormat));
        // Even the insert must answer with rows, which its RETURNING clause provides; a statement
        // without a result set would be treated as an error here.
        check(result.result, PGRES_TUPLES_OK);
        std::vector<Row> rows;
        const int count = PQntuples(result.result);
        const int columns = PQnfields(result.result);
        for (int r = 0; r < count; ++r) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                // The explicit length keeps zero bytes inside a replay. The copy must be made
                // before result is cleared.
                row.emplace_back(PQgetvalue(result.result, r, c),
                                 static_cast<std::size_t>(PQgetlength(result.result, r, c)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // libpq's messages end in a newline and may span lines: "a\nb\n" becomes "a b".
    static std::string oneLine(const char* message) {
        std::string line = message ? message : "";
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        return line;
    }

    // A null result counts as a fatal error with an empty message, and the reason is then taken
    // from the connection.
    void check(PGresult* result, ExecStatusType expected) {
        if (PQresultStatus(result) != expected) {
            const std::string why = oneLine(PQresultErrorMessage(result));
            throw DatabaseError("PostgreSQL: " + (why.empty() ? connectionProblem() : why));
        }
    }
    [[noreturn]] void fail() { throw DatabaseError("PostgreSQL: " + connectionProblem()); }
    std::string connectionProblem() {
        return connection_ ? oneLine(PQerrorMessage(connection_)) : "not connected";
    }

    std::string conninfo_;
    PGconn* connection_ = nullptr;
};

// Applies the missing steps in one transaction, so a failure leaves the schema as it was. The
// advisory lock ends with that transaction, on commit or rollback.
void migrate(PostgresConnection& connection) {
    connection.exec("BEGIN");
    try {
        connection.exec(kMigrationLock);
        // Read only after the lock is held: a server that waited for another sees the version the
        // other one committed and skips those steps.
        const int current = connection.schemaVersion();
        for (const Migration& step : migrations()) {
            if (step.number <= current) continue;
            connection.exec(step.postgres);
            connection.exec("INSERT INTO schema_version (version) VALUES (" +
                            std::to_string(step.number) + ")");
        }
        connection.exec("COMMIT");
    } catch (...) {
        // The rollback fails too when the connection is gone. Dropping that second error lets the
        // first, which holds the cause, reach the caller; the database discards an open
        // transaction when its session ends.
        try {
            connection.exec("ROLLBACK");
        } catch (const DatabaseError&) {
        }
        throw;
    }
}

class PostgresDatabase final : public Database {
  public:
    explicit PostgresDatabase(std::vector<std::unique_ptr<PostgresConnection>> connections)
        : pool_(std::move(connections)) {}

    std::vector<Row> run(Statement statement, const std::vector<Value>& values) override {
        return pool_.with([&](PostgresConnection& c) { return c.run(statement, values); });
    }
    const char* kind() const override { return "postgresql"; }

  private:
    ConnectionPool<PostgresConnection> pool_;
};

}  // namespace

// Opens every connection at once, so a bad connection string or too low a connection limit throws
// here, at start, and not during a request.
std::unique_ptr<Database> openPostgres(const std::string& conninfo, int connections) {
    std::vector<std::unique_ptr<PostgresConnection>> opened;
    {
        // The schema first, on a connection of its own: statements prepare against its tables.
        PostgresConnection first(conninfo);
        // connect and not ensureOpen, which would prepare statements against tables that may not
        // exist yet.
        first.connect();
        migrate(first);
    }
    for (int i = 0; i < connections; ++i) {
        opened.push_back(std::make_unique<PostgresConnection>(conninfo));
        opened.back()->ensureOpen();
    }
    return std::make_unique<PostgresDatabase>(std::move(opened));
}

}  // namespace vex::scores
