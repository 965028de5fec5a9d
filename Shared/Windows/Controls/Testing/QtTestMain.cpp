// The main of the window tests: one application object on the offscreen
// platform (unless the environment chooses another), then every test.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VNEAdmin"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
