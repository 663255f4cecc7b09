#pragma once
// A one-line progress bar on standard error, redrawn only when it moves.
#include <QString>

namespace aviary::cli {

class ProgressBar
{
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    ~ProgressBar() { finish(); }

    void start(const QString &label, int maximum);
    void setValue(int value);
    void advance(int by) { setValue(value_ + by); }
    // Ends the line; nothing happens when no bar is shown.
    void finish();

private:
    void draw();

    bool enabled_;
    bool shown_ = false;
    QString label_;
    int maximum_ = 0;
    int value_ = 0;
    int drawnPercent_ = -1;
};

} // namespace aviary::cli
