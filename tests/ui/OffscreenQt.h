#pragma once

#include <gtest/gtest.h>

class QApplication;

namespace tavilo {

// The one QApplication of a UI test program, made on first use and kept until the program
// ends. It runs on Qt's offscreen platform, also when the tests run under an X server, so
// what the tests draw does not depend on a display.
QApplication& offscreenApplication();

// The base of every UI test fixture: the application exists before the suite's first test.
class OffscreenQtTest : public testing::Test {
protected:
    static void SetUpTestSuite() { offscreenApplication(); }
};

} // namespace tavilo
