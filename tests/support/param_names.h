// Names for table-driven test cases: each row of a table carries a `name`,
// so a failure reports the row by name rather than by index.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace vk::test {

// A row's name written for people ("Alt+a on a French layout (the key at
// Q)") as a test name: its letters and digits, every run of anything else
// one underscore, none at either end.
inline std::string testName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty()) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// An answer typed at a question as a test name: each blank or other mark
// an underscore, so that "n" and "  n" stay apart, and "nothing" for none.
inline std::string typedName(std::string_view typed) {
    if (typed.empty()) return "nothing";
    std::string name;
    for (const char c : typed) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Test names for rows that are typed answers.
struct ByTyped {
    std::string operator()(const ::testing::TestParamInfo<std::string>& row) const { return typedName(row.param); }
};

struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return testName(row.param.name);
    }
};

}  // namespace vk::test
