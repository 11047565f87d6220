#pragma once

// One QApplication for a test binary of windows, made before its first test
// and reading the language files beside the built program. A test file
// registers it once:
//   [[maybe_unused]] ::testing::Environment* const kWidgets =
//       ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

#include "TestData.h"

#include <QApplication>
#include <gtest/gtest.h>

class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        useBuiltProgramData();
        static int argc = 1;
        static char name[] = "editor_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
