// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vex::scores {

// Every statement the server runs, prepared once per connection; their text is shared by both
// databases (schema.cpp).
enum class Statement { Ping, FindByHash, Insert, Rank, Board, Replay, Count };

struct Value {
    enum class Kind { Text, Integer, Bytes };
    Kind kind = Kind::Text;
    std::string text;  // Text and Bytes
    std::int64_t integer = 0;

    static Value of(std::string s) { return {Kind::Text, std::move(s), 0}; }
    static Value of(std::int64_t n) { return {Kind::Integer, {}, n}; }
    static Value bytes(std::string s) { return {Kind::Bytes, std::move(s), 0}; }
};

// A row's columns as text (bytes as they are); SQL NULL as an empty string.
using Row = std::vector<std::string>;

// The database could not be reached or refused a statement; the request fails, the server runs
// on, and the next request tries again.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
  public:
    virtual ~Database() = default;
    // Runs one prepared statement on a free connection, in a transaction of its own.
    virtual std::vector<Row> run(Statement statement, const std::vector<Value>& values) = 0;
    virtual const char* kind() const = 0;
};

// One file, write-ahead log; the schema is brought up to date when it opens.
std::unique_ptr<Database> openSqlite(const std::string& path, int connections);
// A libpq connection string; several servers may share the database.
std::unique_ptr<Database> openPostgres(const std::string& conninfo, int connections);

}  // namespace vex::scores
