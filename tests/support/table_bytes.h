// The bytes of a file for a row of a test table. Every test runs in a
// process of its own, and each process builds every table when it starts:
// a row of megabytes built there is built hundreds of times over, seconds
// of the suite's time. Short bytes are written out; long ones are given as
// a function that makes them when the test that needs them runs.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace vk::test {

class TableBytes {
public:
    TableBytes(std::string bytes) : make_([bytes = std::move(bytes)] { return bytes; }) {}
    TableBytes(const char* bytes) : TableBytes(std::string(bytes)) {}
    template <typename Make, typename = std::enable_if_t<std::is_invocable_r_v<std::string, Make>>>
    TableBytes(Make make) : make_(std::move(make)) {}

    std::string operator()() const { return make_(); }

private:
    std::function<std::string()> make_;
};

}  // namespace vk::test
