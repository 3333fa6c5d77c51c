#pragma once
#include <gtest/gtest.h>

#include <string>

// Every back-end suite runs once on SQLite and once on PostgreSQL.
#define TAVO_ON_EVERY_STORE(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values("sqlite", "postgresql"), \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
