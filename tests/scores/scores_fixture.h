// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the server tests stand on: a real PostgreSQL cluster of their own, the real
// vexaron-scores process, and replays recorded by the real game.
#include <httplib.h>
#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace vex::test {

// A PostgreSQL cluster made with initdb in a scratch folder and run by pg_ctl on a free port,
// as user nobody when the tests run as root (PostgreSQL refuses to run as root).
class PostgresCluster {
  public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    std::string conninfo() const;
    void start();
    // The postmaster dies at once, as in a crash; start() brings it back.
    void killHard();
    // One statement through psql; its output, unaligned, tuples only.
    std::string query(const std::string& sql) const;

  private:
    ScratchDir dir_;
    int port_ = 0;
};

// Where a backend keeps the table: its command-line arguments for the server.
class ScoresStore {
  public:
    enum class Kind { Sqlite, Postgres };
    explicit ScoresStore(Kind kind);

    Kind kind() const { return kind_; }
    std::vector<std::string> serverArgs() const;
    fs::path sqliteFile() const { return dir_ / "data" / "scores.db"; }
    PostgresCluster& postgres() { return *postgres_; }

  private:
    Kind kind_;
    ScratchDir dir_;
    std::unique_ptr<PostgresCluster> postgres_;
};

std::string storeName(ScoresStore::Kind kind);

// vexaron-scores on a free port of 127.0.0.1, verifying with the game CMake built.
class ScoresServer {
  public:
    explicit ScoresServer(std::vector<std::string> args);
    ~ScoresServer();
    ScoresServer(const ScoresServer&) = delete;
    ScoresServer& operator=(const ScoresServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::unique_ptr<httplib::Client> client(int readTimeoutSeconds = 60) const;
    void killHard();
    std::string errorText() const;

  private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A program run to its end, standard output and error caught apart.
struct Ran {
    int status = -1;
    std::string output;
    std::string errors;
};
Ran runScoresProgram(const std::vector<std::string>& args);

struct Reply {
    int status = 0;  // 0: no answer
    nlohmann::json body;
    std::string text;
};
Reply submit(httplib::Client& client, const std::string& replay, const std::string& name);
Reply get(httplib::Client& client, const std::string& path);

// A one-player VGA Medium game played from a script and recorded as a replay, ending after
// `seconds` of game time. `variant` moves one tap by a millisecond per step, so that every
// variant is a replay of its own.
std::string recordReplay(int variant = 0, int seconds = 24);

// The replay with its first "# score 1" footer line claiming one point more.
std::string withWrongScore(const std::string& replay);

}  // namespace vex::test
