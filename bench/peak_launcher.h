// Runs programs for their peak resident memory from a small process of its own.
//
// A child started from a process (posix_spawn, vfork or fork) begins in that process's memory,
// and the kernel keeps the larger of that memory's peak and the new program's as the child's
// peak (wait4's ru_maxrss) across exec. A bench that holds a demo site and hostile texts would
// so report its own size in every figure. The launcher is forked when the bench starts, before
// it grows, and starts every measured child for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
    int status = -1;  // the exit status, 128 + the signal when killed, -1 when not started
    long peakKilobytes = 0;
};

class PeakLauncher {
  public:
    // The one launcher; the first call forks it (make that call before the bench grows).
    static PeakLauncher& instance() {
        static PeakLauncher launcher;
        return launcher;
    }

    // Runs `args` (args[0] is the program's path) with standard output to `out` (a file, or
    // /dev/null) and waits for it.
    ChildRun run(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
        ChildRun result;
        if (pid_ <= 0) return result;
        std::string message;
        appendString(message, out);
        appendNumber(message, args.size());
        for (const auto& arg : args) appendString(message, arg);
        if (!writeAll(toLauncher_, message.data(), message.size())) return result;
        std::int64_t answer[2] = {-1, 0};
        if (!readAll(fromLauncher_, answer, sizeof answer)) return result;
        result.status = static_cast<int>(answer[0]);
        result.peakKilobytes = static_cast<long>(answer[1]);
        return result;
    }

    PeakLauncher(const PeakLauncher&) = delete;
    PeakLauncher& operator=(const PeakLauncher&) = delete;

    ~PeakLauncher() {
        if (pid_ <= 0) return;
        ::close(toLauncher_);
        ::close(fromLauncher_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

  private:
    PeakLauncher() {
        int down[2], up[2];
        if (::pipe2(down, O_CLOEXEC) != 0) return;
        if (::pipe2(up, O_CLOEXEC) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            serve(down[0], up[1]);
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        toLauncher_ = down[1];
        fromLauncher_ = up[0];
    }

    // The launcher's loop: one request at a time until the bench closes its end.
    [[noreturn]] static void serve(int in, int out) {
        for (;;) {
            std::string outPath;
            std::uint64_t count = 0;
            if (!readString(in, outPath) || !readAll(in, &count, sizeof count)) ::_exit(0);
            std::vector<std::string> args(count);
            for (auto& arg : args)
                if (!readString(in, arg)) ::_exit(0);
            std::int64_t answer[2] = {-1, 0};
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            pid_t pid = 0;
            if (!args.empty() &&
                ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
                int status = 0;
                rusage usage{};
                if (::wait4(pid, &status, 0, &usage) == pid) {
                    answer[0] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    answer[1] = usage.ru_maxrss;  // kilobytes on Linux
                }
            }
            posix_spawn_file_actions_destroy(&actions);
            if (!writeAll(out, answer, sizeof answer)) ::_exit(0);
        }
    }

    static void appendNumber(std::string& to, std::uint64_t n) {
        to.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    static void appendString(std::string& to, const std::string& s) {
        appendNumber(to, s.size());
        to += s;
    }
    static bool readString(int fd, std::string& s) {
        std::uint64_t size = 0;
        if (!readAll(fd, &size, sizeof size) || size > (1u << 20)) return false;
        s.resize(size);
        return readAll(fd, s.data(), size);
    }
    static bool readAll(int fd, void* data, std::size_t size) {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    static bool writeAll(int fd, const void* data, std::size_t size) {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    pid_t pid_ = -1;
    int toLauncher_ = -1;
    int fromLauncher_ = -1;
};

}  // namespace bench
