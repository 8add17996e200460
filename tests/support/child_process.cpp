/*
 * Runs a test body in a forked copy of the process and brings its text back through a pipe, so
 * what the body changes about its own process ends with the child. The parent reads to the end
 * before it waits: a child with more text than the pipe holds could not exit until it was drained.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <exception>

namespace vk::test {

std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "<child: no pipe>";
    const pid_t pid = ::fork();
    if (pid < 0) return "<child: no fork>";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("<child threw: ") + e.what() + ">";
        } catch (...) {
            out = "<child threw>";
        }
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            // One write may take just part of the text, so the rest follows.
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child died, status " + std::to_string(status) + ">";
    return result;
}

bool dropPrivileges() {
    if (::geteuid() != 0) return true;
    constexpr gid_t kNobody = 65534;
    // Groups first, user last: without user id 0 the other two calls would be refused.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace vk::test
