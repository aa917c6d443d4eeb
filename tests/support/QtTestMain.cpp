#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// Windows need an application object; it is made only when tests run, so that listing them
// needs no display.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    explicit QtApplicationEnvironment(char* name) : name_(name) {}
    void SetUp() override {
        static int argc = 1;
        static char* argv[] = {name_, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        // Qt's Wayland client can wait forever for its event thread while the application is
        // destroyed; the program ends right after, which closes the connection anyway.
        if (QGuiApplication::platformName() == "wayland")
            (void)app_.release();
        app_.reset();
    }

private:
    char* name_;
    std::unique_ptr<QApplication> app_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment(argv[0]));
    return RUN_ALL_TESTS();
}
