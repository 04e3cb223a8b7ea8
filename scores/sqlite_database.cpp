// SPDX-License-Identifier: GPL-3.0-or-later
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "scores/connection_pool.h"
#include "scores/database.h"
#include "scores/schema.h"

namespace vex::scores {
namespace {

// SQLite numbers its values ?1, ?2 ...; the shared text writes $1, $2 ...
std::string sqliteText(const char* text) {
    // Each '$' changes, even inside a quoted literal, so the shared statements can use it for
    // parameters only.
    std::string out = text;
    for (char& c : out) {
        if (c == '$') c = '?';
    }
    return out;
}

// One database handle with its prepared statements. The handle is opened without SQLite's own
// mutex, so one thread at a time may use it: the writer thread owns one connection, the pool lends
// out the others. prepareAll must come before run.
class SqliteConnection {
  public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the error text and has to
            // be closed; it is null only when SQLite could not allocate it. The text is copied
            // before the close frees it.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open " + path + ": " + why);
        }
        // A writer waits for another instead of failing at once.
        sqlite3_busy_timeout(db_, 10000);
        // Servers opening a new file together race to switch it to WAL, and SQLite answers the
        // losers "locked" at once, without waiting: they try again.
        for (int attempt = 0;; ++attempt) {
            try {
                exec("PRAGMA journal_mode = WAL");
                break;
            } catch (const DatabaseError&) {
                // An error other than busy passes on at once. Attempts count from 0, so the 101st
                // busy answer is the one thrown, after 100 sleeps of 20 ms, about two seconds.
                if (attempt == 100 || sqlite3_errcode(db_) != SQLITE_BUSY) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // Every commit reaches the disk before the client is told "accepted".
        exec("PRAGMA synchronous = FULL");
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() {
        // Statements go first, because sqlite3_close refuses a handle that still has some.
        // Finalizing a null entry does nothing, so a connection that was never prepared passes
        // through here too.
        for (sqlite3_stmt* statement : prepared_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocates the message, so it is copied and then released with sqlite3_free
            // before the throw.
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw DatabaseError("SQLite: " + why);
        }
    }

    // After a failed step SQLite may have rolled the transaction back itself (a full disk does);
    // a ROLLBACK then fails too, and its error must not stand in for the one that said why.
    void rollBack() noexcept {
        // Autocommit is 0 only while a transaction is open.
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Fills prepared_ so that a statement's enum value is its index. SQLite looks up tables and
    // columns while preparing, so the schema must already be migrated.
    void prepareAll() {
        for (int i = 0; i < static_cast<int>(Statement::Count); ++i) {
            const std::string text = sqliteText(statementText(static_cast<Statement>(i)));
            if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &prepared_[i],
                                   nullptr) != SQLITE_OK) {
                throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
            }
        }
    }

    // Binds the values in order, steps to the end and returns every column as a string of bytes.
    // An integer 1200 comes back as "1200"; NULL and an empty value both come back as an empty
    // string.
    std::vector<Row> run(Statement which, const std::vector<Value>& values) {
        sqlite3_stmt* statement = prepared_[static_cast<int>(which)];
        // Runs on every way out, throws included. A statement left halfway would refuse new
        // bindings and hold its read transaction open.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{statement};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            const int index = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            switch (v.kind) {
                case Value::Kind::Text:
                    // SQLITE_TRANSIENT makes SQLite take its own copy, and the explicit size keeps
                    // bytes after an embedded zero.
                    rc = sqlite3_bind_text(statement, index, v.text.data(),
                                           static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                    break;
                case Value::Kind::Integer:
                    rc = sqlite3_bind_int64(statement, index, v.integer);
                    break;
                case Value::Kind::Bytes:
                    rc = sqlite3_bind_blob(statement, index, v.text.data(),
                                           static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                    break;
            }
            if (rc != SQLITE_OK) throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW)
                throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
            Row row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // The blob is fetched before its size, since fetching may convert the value and so
                // change its length.
                const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, c));
                const int size = sqlite3_column_bytes(statement, c);
                row.emplace_back(data ? std::string(data, static_cast<std::size_t>(size))
                                      : std::string());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    int userVersion() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr);
        int version = 0;
        if (statement && sqlite3_step(statement) == SQLITE_ROW) {
            version = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        return version;
    }

  private:
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, static_cast<int>(Statement::Count)> prepared_{};
};

// The schema's number is SQLite's user_version; each step and its number commit together.
void migrate(SqliteConnection& connection) {
    // IMMEDIATE takes the write lock before the version is read. Of two servers starting together,
    // the second waits and then reads the number the first one left, instead of repeating its
    // steps. With version 2 and steps 1 to 3, only step 3 runs.
    connection.exec("BEGIN IMMEDIATE");
    try {
        const int current = connection.userVersion();
        for (const Migration& step : migrations()) {
            if (step.number <= current) continue;
            connection.exec(step.sqlite);
            connection.exec("PRAGMA user_version = " + std::to_string(step.number));
        }
        connection.exec("COMMIT");
    } catch (...) {
        connection.rollBack();
        throw;
    }
}

// Every insert goes through one writer thread, which commits whatever is waiting in one
// transaction: one disk flush for many entries, and no writer sleeping in SQLite's back-off.
// Each insert's answer is handed back only after its transaction committed.
class SqliteDatabase final : public Database {
  public:
    SqliteDatabase(std::unique_ptr<SqliteConnection> writer,
                   std::vector<std::unique_ptr<SqliteConnection>> readers)
        : writer_(std::move(writer)), pool_(std::move(readers)), thread_([this] { writeLoop(); }) {}
    ~SqliteDatabase() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so it cannot fall between the loop's test and its sleep, where
            // the wake-up would be lost.
            stopping_ = true;
        }
        waiting_.notify_one();
        thread_.join();
    }

    std::vector<Row> run(Statement statement, const std::vector<Value>& values) override {
        // Only Insert goes to the writer; another statement that changes data would run on a pool
        // connection unless it is sent there too.
        if (statement != Statement::Insert) {
            return pool_.with([&](SqliteConnection& c) { return c.run(statement, values); });
        }
        // The queue gets a pointer to this local, which itself refers to the caller's values, so
        // the call must not return before the loop has answered. get() waits for that and rethrows
        // the writer's exception.
        Write write{values, {}};
        auto answer = write.answer.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(&write);
        }
        waiting_.notify_one();
        return answer.get();
    }
    const char* kind() const override { return "sqlite"; }

  private:
    struct Write {
        const std::vector<Value>& values;
        std::promise<std::vector<Row>> answer;
    };

    void writeLoop() {
        for (;;) {
            std::vector<Write*> batch;
            {
                std::unique_lock lock(mutex_);
                waiting_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                // Waking with nothing queued means stopping_ is set. Inserts still waiting at
                // shutdown are therefore written and answered before the thread ends.
                if (queue_.empty()) return;
                // Takes everything waiting and frees the lock before the disk work; inserts
                // arriving during this commit form the next batch.
                batch.swap(queue_);
            }
            std::vector<std::vector<Row>> answers;
            try {
                writer_->exec("BEGIN IMMEDIATE");
                try {
                    for (Write* write : batch) {
                        answers.push_back(writer_->run(Statement::Insert, write->values));
                    }
                    writer_->exec("COMMIT");
                } catch (...) {
                    writer_->rollBack();
                    throw;
                }
            } catch (...) {
                // A batch stands or falls together: if the second of three inserts throws, none is
                // stored and all three callers get that exception.
                for (Write* write : batch) write->answer.set_exception(std::current_exception());
                continue;
            }
            for (std::size_t i = 0; i < batch.size(); ++i) {
                batch[i]->answer.set_value(std::move(answers[i]));
            }
        }
    }

    std::unique_ptr<SqliteConnection> writer_;
    ConnectionPool<SqliteConnection> pool_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::vector<Write*> queue_;
    bool stopping_ = false;
    // Declared last because members are built in this order, and the thread uses the ones above as
    // soon as it starts.
    std::thread thread_;
};

}  // namespace

// The first connection migrates before the others open. The last one becomes the writer and the
// rest serve reads: 4 gives one writer and three readers, while 1 or less still gives one of each.
std::unique_ptr<Database> openSqlite(const std::string& path, int connections) {
    std::vector<std::unique_ptr<SqliteConnection>> opened;
    opened.push_back(std::make_unique<SqliteConnection>(path));
    migrate(*opened.front());
    for (int i = 1; i < connections; ++i)
        opened.push_back(std::make_unique<SqliteConnection>(path));
    for (auto& connection : opened) connection->prepareAll();
    auto writer = std::move(opened.back());
    opened.pop_back();
    if (opened.empty()) {
        opened.push_back(std::make_unique<SqliteConnection>(path));
        opened.back()->prepareAll();
    }
    return std::make_unique<SqliteDatabase>(std::move(writer), std::move(opened));
}

}  // namespace vex::scores
