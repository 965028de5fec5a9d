#include "Diagnostics/Interface/AboutPage.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "Diagnostics/Interface/ApplicationIcon.h"

CAboutTabDialog::CAboutTabDialog(QWidget* parent) : CDialogTab(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(DiagnosticsIcon().pixmap(32, 32));
    layout->addWidget(icon);
    versionLine_ = new QLabel(QString("VNT Diagnostics Version %1").arg(kDiagnosticsVersion), this);
    versionLine_->setObjectName("versionLine");
    layout->addWidget(versionLine_);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 2 * kRowLength; ++i) {
        CLed* led = new CLed(this);
        led->setObjectName(QString("aboutLed%1").arg(i));
        grid->addWidget(led, i / kRowLength, i % kRowLength);
        led->SetLed(i < kRowLength ? CLed::Green : CLed::Red, CLed::Dark, CLed::Round);
        leds_[static_cast<std::size_t>(i)] = led;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    leds_.front()->SetLed(CLed::Green, CLed::Lit, CLed::Round);
    leds_.back()->SetLed(CLed::Red, CLed::Lit, CLed::Round);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(kTickMilliseconds);
}

void CAboutTabDialog::Tick() {
    constexpr int kSteps = 2 * kRowLength - 2;
    step_ = (step_ + 1) % kSteps;
    for (int i = 0; i < kRowLength; ++i) {
        CLed* top = leds_[static_cast<std::size_t>(i)];
        CLed* bottom = leds_[static_cast<std::size_t>(kRowLength + i)];
        const bool topLit = i == step_ || i == kSteps - step_;
        const bool bottomLit = i == kRowLength - 1 - step_ || i == step_ - (kRowLength - 1);
        top->SetLed(top->LedColour(), topLit ? CLed::Lit : CLed::Dark, top->LedShape());
        bottom->SetLed(bottom->LedColour(), bottomLit ? CLed::Lit : CLed::Dark, bottom->LedShape());
    }
}
