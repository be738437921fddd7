// The crew's helpers wait for a task list, take its tasks one at a time under the lock (a task
// is a block of work far larger than the lock), and say when they have run out. They are
// started by the first list: starting a thread takes tens of microseconds, in which the
// threads already started work.
#include "fontfile/work_crew.h"

#include <algorithm>
#include <system_error>

namespace metrix {

unsigned machine_threads() {
    unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

work_crew::work_crew(unsigned threads) : threads_(std::max(threads, 1u)) {}

work_crew::~work_crew() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread &helper : helpers_)
        helper.join();
}

void work_crew::publish(size_t count, const task_function &task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        busy_ = threads_ - 1;
        ++list_;
    }
    started_.notify_all();
    while (helpers_.size() + 1 < threads_) {
        auto thread = static_cast<unsigned>(helpers_.size()) + 1;
        try {
            helpers_.emplace_back([this, thread] { serve(thread); });
        } catch (const std::system_error &) {
            // The system gives no more threads (a limit on processes, say): the crew goes on
            // with those it has, the caller's thread at least.
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ -= threads_ - 1 - helpers_.size();
            threads_ = static_cast<unsigned>(helpers_.size()) + 1;
        }
    }
}

void work_crew::wait_for_helpers() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void work_crew::run(size_t count, const task_function &task) {
    publish(count, task);
    take_tasks(0);
    wait_for_helpers();
}

void work_crew::run_beside(size_t count, const task_function &task,
                           const std::function<void()> &beside) {
    publish(count, task);
    if (helpers_.empty())
        take_tasks(0);  // a crew of one, or no helper could be started
    beside();
    wait_for_helpers();
}

void work_crew::take_tasks(unsigned thread) {
    for (;;) {
        size_t i = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ >= count_)
                return;
            i = next_++;
        }
        (*task_)(i, thread);
    }
}

void work_crew::serve(unsigned thread) {
    unsigned long done = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            started_.wait(lock, [&] { return stopping_ || list_ != done; });
            if (stopping_)
                return;
            done = list_;
        }
        take_tasks(thread);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = --busy_ == 0;
        }
        if (last)
            finished_.notify_one();
    }
}

}  // namespace metrix
