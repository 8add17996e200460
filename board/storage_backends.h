// The storage back-ends and the schema they share, for storage_open.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"

namespace vk::board {

// One step of the schema: version i+1 is reached by the i-th step.
struct SchemaStep {
    const char* sqlite;
    const char* postgres;
};
const std::vector<SchemaStep>& schemaSteps();

std::unique_ptr<Storage> openSqlite(const std::string& path);
std::unique_ptr<Storage> openPostgres(const std::string& conninfo);

}  // namespace vk::board
