// Stack dumps of every thread on Linux. The dumping thread walks
// /proc/self/task and asks each other thread, through a real-time signal sent
// with tgkill, to write its own stack with backtrace_symbols_fd; the threads
// answer one at a time so that their lines do not mix. Everything on the dump
// path is async-signal-safe: raw system calls, no allocation, no locks that a
// crashed thread might hold. backtrace() loads the unwinder on first use,
// which allocates, so it is called once while installing.
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/stack_dump.h"

namespace tarnwick::platform {

namespace {

constexpr int MAX_FRAMES = 128;
// How long a thread may take to write its stack before it is passed over.
constexpr long ANSWER_WAIT_MS = 2000;

std::once_flag prepared;
int dump_signal = 0;
std::atomic<int> dump_fd{-1};
// The thread asked to write its stack now, and whether it has.
std::atomic<pid_t> asked_thread{0};
std::atomic<bool> answered{false};
// One dump at a time: a crash during the delayed dump waits for it.
std::atomic<bool> dumping{false};
std::atomic<bool> delayed_written{false};

pid_t own_thread_id() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void put(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t done = write(fd, text, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text += done;
        left -= static_cast<std::size_t>(done);
    }
}

void put_number(int fd, long value) {
    char digits[24];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    const bool negative = value < 0;
    unsigned long rest =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && at > 1);
    if (negative) digits[--at] = '-';
    put(fd, digits + at);
}

void sleep_ms(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The thread's name from /proc, without its line break.
void put_thread_name(int fd, pid_t thread) {
    char path[64] = "/proc/self/task/";
    char number[24];
    int at = sizeof number - 1;
    number[at] = '\0';
    for (long rest = thread; rest != 0 && at > 0; rest /= 10)
        number[--at] = static_cast<char>('0' + rest % 10);
    std::strncat(path, number + at, sizeof path - std::strlen(path) - 1);
    std::strncat(path, "/comm", sizeof path - std::strlen(path) - 1);
    const int comm = open(path, O_RDONLY | O_CLOEXEC);
    if (comm < 0) return;
    char name[64] = {};
    const ssize_t length = read(comm, name, sizeof name - 1);
    close(comm);
    if (length <= 0) return;
    for (ssize_t i = 0; i < length; ++i) {
        if (name[i] == '\n') name[i] = '\0';
    }
    put(fd, " \"");
    put(fd, name);
    put(fd, "\"");
}

void answer_dump_request(int) {
    const int saved_errno = errno;
    if (asked_thread.load() == own_thread_id()) {
        write_own_stack(dump_fd.load());
        answered.store(true);
    }
    errno = saved_errno;
}

void dump_thread(int fd, pid_t thread, pid_t self) {
    put(fd, "Thread ");
    put_number(fd, thread);
    put_thread_name(fd, thread);
    if (thread == self) {
        put(fd, " (the dumping thread):\n");
        write_own_stack(fd);
        return;
    }
    put(fd, ":\n");
    answered.store(false);
    asked_thread.store(thread);
    if (syscall(SYS_tgkill, getpid(), thread, dump_signal) != 0) {
        put(fd, "  (the thread has ended)\n");
    } else {
        long waited = 0;
        while (!answered.load() && waited < ANSWER_WAIT_MS) {
            sleep_ms(5);
            waited += 5;
        }
        if (!answered.load()) put(fd, "  (no answer: the thread blocks signals or is stopped)\n");
    }
    asked_thread.store(0);
}

struct LinuxDirent {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void dump_all(int fd, const char* heading) {
    bool expected = false;
    while (!dumping.compare_exchange_weak(expected, true)) {
        expected = false;
        sleep_ms(10);
    }
    put(fd, heading);
    put(fd, "\n");
    const pid_t self = own_thread_id();
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) {
        put(fd, "(the thread list cannot be read; this thread only)\n");
        dump_thread(fd, self, self);
    } else {
        alignas(8) char buffer[4096];
        for (;;) {
            const long length = syscall(SYS_getdents64, tasks, buffer, sizeof buffer);
            if (length <= 0) break;
            for (long at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
                at += entry->length;
                if (entry->name[0] < '0' || entry->name[0] > '9') continue;
                long thread = 0;
                for (const char* digit = entry->name; *digit >= '0' && *digit <= '9'; ++digit)
                    thread = thread * 10 + (*digit - '0');
                dump_thread(fd, static_cast<pid_t>(thread), self);
            }
        }
        close(tasks);
    }
    put(fd, "End of stack dump.\n");
    dumping.store(false);
}

void on_fatal_signal(int signal_number) {
    const int fd = dump_fd.load();
    if (fd >= 0) {
        put(fd, "Fatal signal ");
        put_number(fd, signal_number);
        put(fd, " (");
        put(fd, sigabbrev_np(signal_number) != nullptr ? sigabbrev_np(signal_number) : "?");
        put(fd, ").\n");
        dump_all(fd, "Stacks of all threads at the crash:");
    }
    // The handler was reset on entry: the signal now ends the process as it
    // would have without us.
    raise(signal_number);
}

void prepare(int fd) {
    std::call_once(prepared, [] {
        void* warm[4];
        (void)backtrace(warm, 4);
        dump_signal = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = answer_dump_request;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(dump_signal, &action, nullptr);
    });
    dump_fd.store(fd);
}

}  // namespace

void write_own_stack(int fd) {
    void* frames[MAX_FRAMES];
    const int count = backtrace(frames, MAX_FRAMES);
    backtrace_symbols_fd(frames, count, fd);
}

void dump_stacks_on_crash(int fd) {
    prepare(fd);
    // A stack overflow leaves no stack for the handler; give it its own.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int fatal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) sigaction(fatal, &action, nullptr);
}

void dump_stacks_after(int fd, std::chrono::seconds delay) {
    prepare(fd);
    std::thread([fd, delay] {
        std::this_thread::sleep_for(delay);
        char heading[96] = "Stacks of all threads after ";
        char number[24];
        int at = sizeof number - 1;
        number[at] = '\0';
        long rest = static_cast<long>(delay.count());
        do {
            number[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && at > 0);
        std::strncat(heading, number + at, sizeof heading - std::strlen(heading) - 1);
        std::strncat(heading, " seconds:", sizeof heading - std::strlen(heading) - 1);
        dump_all(fd, heading);
        delayed_written.store(true);
    }).detach();
}

bool delayed_dump_written() {
    return delayed_written.load();
}

}  // namespace tarnwick::platform
