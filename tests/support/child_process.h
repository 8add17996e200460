// Running a piece of a test in a forked child: for limits and identities
// (a file size limit, an unprivileged user) that must not touch the test
// program itself. The child's text comes back through a pipe.
#pragma once

#include <functional>
#include <string>

namespace vk::test {

// Runs the function in a child process and returns what it returned, or a
// text starting with "<child" when the child died.
std::string inChild(const std::function<std::string()>& body);

// In a child: give up the superuser's rights (which ignore permission
// bits), becoming the unprivileged user "nobody". True on success or when
// not the superuser.
bool dropPrivileges();

}  // namespace vk::test
