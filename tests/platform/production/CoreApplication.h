/*
 * Keeps one QCoreApplication alive for the whole test run, from before the first test until after
 * the last.
 */
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// Qt SQL loads its drivers through the application object.
class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // QCoreApplication keeps referring to argc and argv, so they must outlive it and cannot be
        // locals of SetUp.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};
