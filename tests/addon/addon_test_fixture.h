#pragma once
// Every test gets its own registry file (through TAVRA_REGISTRY) in a fresh temporary folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"

namespace ts::test {

class AddOnTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TRegistry Registry() const { return TRegistry(registryFile_); }

    std::filesystem::path dir_;
    std::filesystem::path registryFile_;
};

}  // namespace ts::test
