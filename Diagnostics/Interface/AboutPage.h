#pragma once
// The About page: the version and two rows of five LEDs, one green light
// running back and forth along the top row and one red light mirroring it
// along the bottom row, a step every 200 ms.

#include <QLabel>
#include <QTimer>

#include <array>

#include "Diagnostics/Controls/Led.h"
#include "Windows/Controls/CDialogTab.h"

inline constexpr const char* kDiagnosticsVersion = "7.0.9.110";

class CAboutTabDialog : public CDialogTab {
public:
    static constexpr int kRowLength = 5;
    static constexpr int kTickMilliseconds = 200;

    explicit CAboutTabDialog(QWidget* parent = nullptr);

    // One step of the animation (the timer's tick).
    void Tick();

    QLabel* VersionLine() const { return versionLine_; }
    // Top row 0 to 4, bottom row 5 to 9.
    CLed* Led(int index) const { return leds_[static_cast<std::size_t>(index)]; }
    int Step() const { return step_; }
    QTimer& Timer() { return timer_; }

private:
    QLabel* versionLine_ = nullptr;
    std::array<CLed*, 2 * kRowLength> leds_{};
    int step_ = 0;
    QTimer timer_;
};
