// A few threads that share out numbered tasks, for work that splits into independent parts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace metrix {

/// The threads worth using for a task list on this machine: as many as it runs at once, at
/// most 8 (beyond that, starting them costs more than they win on the work we split).
unsigned machine_threads();

/// Threads used for several task lists in turn, the caller's thread among them: a list of n
/// tasks runs task(0, w) ... task(n - 1, w) in any order and at once, so each task writes
/// only results of its own; w < size() tells which thread runs it, for what a thread keeps
/// from task to task. The helper threads start with the first list, which the caller's
/// thread begins meanwhile.
class work_crew {
  public:
    /// A crew of `threads` threads in all (the caller's and threads - 1 helpers).
    explicit work_crew(unsigned threads);
    ~work_crew();
    work_crew(const work_crew &) = delete;
    work_crew &operator=(const work_crew &) = delete;

    using task_function = std::function<void(size_t task, unsigned thread)>;

    unsigned size() const { return threads_; }

    /// Runs the `count` tasks and returns when all have run.
    void run(size_t count, const task_function &task);
    /// Runs the `count` tasks on the helpers while the caller's thread runs `beside` (which
    /// may wait for tasks to end); returns when all have run. A crew without helpers runs the
    /// tasks first.
    void run_beside(size_t count, const task_function &task, const std::function<void()> &beside);

  private:
    void publish(size_t count, const task_function &task);
    void wait_for_helpers();
    void serve(unsigned thread);
    void take_tasks(unsigned thread);

    unsigned threads_;
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    const task_function *task_ = nullptr;
    size_t count_ = 0, next_ = 0;  // the list being run; next_ is the first task not taken
    size_t busy_ = 0;              // helpers that have not finished the list
    unsigned long list_ = 0;       // counts the lists, so that a helper takes each once
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace metrix
