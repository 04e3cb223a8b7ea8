// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "scores/database.h"

namespace vex::scores {

// One step of the schema. The numbers never change once released; both databases take the same
// steps, each in its own words where their types differ.
struct Migration {
    int number;
    const char* sqlite;
    const char* postgres;
};

std::span<const Migration> migrations();

// The statement's text with $1, $2 ... for its values (SQLite reads them as ?1, ?2 ...).
const char* statementText(Statement statement);

}  // namespace vex::scores
