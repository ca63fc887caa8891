// The test programs' main: a headless QApplication, modal windows that do not
// block, then GoogleTest.
#include "widgets/Application.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    shelvar::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("图书管理系统"));
    shelvar::WindowRegistry::setBlocking(false);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
