#pragma once
// CLed: a 16 x 16 coloured indicator drawn from a strip of LED pictures.
//
// The strip is a grid of 16 x 16 cells, 48 x 128 pixels: the cell of a state
// is at x = mode x 16 and y = colour + shape. Colours 0, 16, 32, 48 are red,
// green, yellow and blue; shapes 0 and 64 two outlines of the same colours;
// modes 0, 1, 2 lit, dark and disabled. Magenta is the strip's transparent
// colour: the widget's background shows through it.

#include <QImage>
#include <QWidget>

class CLed : public QWidget {
public:
    enum Colour : int { Red = 0, Green = 16, Yellow = 32, Blue = 48 };
    enum Mode : int { Lit = 0, Dark = 1, Disabled = 2 };
    enum Shape : int { Round = 0, Square = 64 };

    explicit CLed(QWidget* parent = nullptr);

    // Stores the state and draws the LED at once, without waiting for a
    // paint event.
    void SetLed(int colour, int mode, int shape);

    int LedColour() const { return colour_; }
    int LedMode() const { return mode_; }
    int LedShape() const { return shape_; }

    // The strip of cells and its transparent colour.
    static const QImage& Strip();
    static constexpr QRgb kTransparent = 0xFFFF00FF;
    // Where the LED's cell is drawn in a client area of the given size: the
    // centred 16 x 16 square when both sides are at least 16, else from the
    // top-left corner.
    static QRect TargetSquare(QSize client);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int colour_ = 0;
    int mode_ = 1;
    int shape_ = 0;
};
