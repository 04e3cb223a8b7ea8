// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vex::scores {

// A fixed set of database connections shared by the request threads; a thread takes one for one
// statement and gives it back.
template <typename Connection>
class ConnectionPool {
  public:
    explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections)
        : free_(std::move(connections)) {}

    template <typename Work>
    auto with(Work&& work) {
        std::unique_ptr<Connection> connection;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [&] { return !free_.empty(); });
            connection = std::move(free_.back());
            free_.pop_back();
        }
        struct GiveBack {
            ConnectionPool* pool;
            std::unique_ptr<Connection>* connection;
            ~GiveBack() {
                {
                    std::lock_guard lock(pool->mutex_);
                    pool->free_.push_back(std::move(*connection));
                }
                pool->available_.notify_one();
            }
        } giveBack{this, &connection};
        return work(*connection);
    }

  private:
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> free_;
};

}  // namespace vex::scores
