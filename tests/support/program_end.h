// Running a routine that may end the program: the end, if it came.
#pragma once

#include <optional>
#include <utility>

#include "console/program_end.h"

namespace vk::test {

template <class Routine>
std::optional<ProgramEnd> endOf(Routine&& routine) {
    try {
        std::forward<Routine>(routine)();
    } catch (const ProgramEnd& end) {
        return end;
    }
    return std::nullopt;
}

}  // namespace vk::test
