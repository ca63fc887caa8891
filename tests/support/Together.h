#pragma once

#include "db/Db.h"

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shelvar::test {

// Runs body on `workers` threads at once, each with its own connection to the
// database (as separate workstations would), and waits for all. The first
// error a worker threw is thrown again here.
inline void together(const DbLocation& location, int workers, const std::function<void(Db&, int worker)>& body)
{
    std::mutex lock;
    std::exception_ptr failure;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            try {
                auto db = Db::open(location);
                body(*db, w);
            } catch (...) {
                std::lock_guard guard(lock);
                if (!failure)
                    failure = std::current_exception();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace shelvar::test
