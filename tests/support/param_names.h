// Names for table-driven test cases: each row of a table carries a `name`,
// so a failure reports the row by name rather than by index.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vk::test {

struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace vk::test
