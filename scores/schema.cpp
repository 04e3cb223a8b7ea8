// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/schema.h"

namespace vex::scores {
namespace {

// seq orders entries of equal score: the earlier one stays ahead.
constexpr Migration kMigrations[] = {
    {1,
     "CREATE TABLE entries ("
     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
     " id TEXT NOT NULL UNIQUE,"
     " sha256 TEXT NOT NULL UNIQUE,"
     " board TEXT NOT NULL,"
     " name TEXT NOT NULL,"
     " score BIGINT NOT NULL,"
     " scores TEXT NOT NULL,"
     " game_time TEXT NOT NULL,"
     " program TEXT NOT NULL,"
     " submitted TEXT NOT NULL,"
     " replay BLOB NOT NULL);"
     "CREATE INDEX entries_by_rank ON entries (board, score DESC, seq);",
     "CREATE TABLE entries ("
     " seq BIGSERIAL PRIMARY KEY,"
     " id TEXT NOT NULL UNIQUE,"
     " sha256 TEXT NOT NULL UNIQUE,"
     " board TEXT NOT NULL,"
     " name TEXT NOT NULL,"
     " score BIGINT NOT NULL,"
     " scores TEXT NOT NULL,"
     " game_time TEXT NOT NULL,"
     " program TEXT NOT NULL,"
     " submitted TEXT NOT NULL,"
     " replay BYTEA NOT NULL);"
     "CREATE INDEX entries_by_rank ON entries (board, score DESC, seq);"},
};

}  // namespace

// Views a static array, so the span stays valid for the whole run. New steps go at the end with a
// higher number, as migrate applies them in array order.
std::span<const Migration> migrations() {
    return kMigrations;
}

// Callers depend on both orders here: their values fill $1, $2 and so on by position, and they
// read the selected columns by index.
const char* statementText(Statement statement) {
    switch (statement) {
        case Statement::Ping:
            return "SELECT 1";
        case Statement::FindByHash:
            return "SELECT id, board, scores, score, seq FROM entries WHERE sha256 = $1";
        case Statement::Insert:
            // No conflict target: two servers racing with one replay may meet on either unique
            // column first, and both mean "already stored".
            return "INSERT INTO entries (id, sha256, board, name, score, scores, game_time, "
                   "program, submitted, replay) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                   "ON CONFLICT DO NOTHING RETURNING seq";
        case Statement::Rank:
            // Counts the entries ahead, and rankOf adds one. With scores 50, 40 and 40, the later
            // 40 has two ahead and ranks third.
            return "SELECT COUNT(*) FROM entries WHERE board = $1 AND "
                   "(score > $2 OR (score = $2 AND seq < $3))";
        case Statement::Board:
            // Must sort as Rank counts, or a listed place would differ from the rank given on
            // submission.
            return "SELECT id, name, score, scores, game_time, submitted FROM entries "
                   "WHERE board = $1 ORDER BY score DESC, seq LIMIT $2 OFFSET $3";
        case Statement::Replay:
            return "SELECT replay FROM entries WHERE id = $1";
        // Count is the number of statements, not one of them. Without a default case, compilers
        // can warn about a statement left out.
        case Statement::Count:
            break;
    }
    return "";
}

}  // namespace vex::scores
