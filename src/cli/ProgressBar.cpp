/*
 * Draws one progress line on standard error and rewrites it in place with a leading carriage
 * return. start() first ends any earlier line, then resets the state and draws. setValue() and
 * advance() clamp the value and redraw. finish() writes the closing newline. Nothing is drawn
 * unless the bar was enabled at construction.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace aviary::cli {

void ProgressBar::start(const QString &label, int maximum)
{
    finish();
    label_ = label;
    // Raising the maximum to at least 1 keeps draw() from dividing by zero when maximum is 0 or
    // negative.
    maximum_ = std::max(1, maximum);
    value_ = 0;
    drawnPercent_ = -1;
    shown_ = enabled_;
    draw();
}

void ProgressBar::setValue(int value)
{
    value_ = std::clamp(value, 0, maximum_);
    draw();
}

void ProgressBar::finish()
{
    if (!shown_)
        return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    shown_ = false;
}

void ProgressBar::draw()
{
    if (!shown_)
        return;
    // The 64-bit product keeps value_ * 100 from overflowing. For example, 3 of 8 gives 37%, and
    // 37 * 40 / 100 = 14 of the 40 cells are filled.
    const int percent = int(qint64(value_) * 100 / maximum_);
    if (percent == drawnPercent_)
        return;
    drawnPercent_ = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    const QByteArray line = QStringLiteral("\r%1 [%2%3] %4%")
                                .arg(label_, -9)
                                .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')))
                                .arg(percent, 3)
                                .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace aviary::cli
