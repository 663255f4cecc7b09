#pragma once
// The panel clock of a window against the simulated device: set to a fixed
// time, then read back into the window's value label. Needs Qt6::Test.
#include "ConfiguratorWindow.h"
#include "DevicePort.h"
#include "LogPane.h"
#include "PanelClock.h"
#include "RecordingModalUi.h"
#include "MainWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace aviary::test {

inline void expectClockSetThenRead(MainWindow &main, ConfiguratorWindow &window, const QString &valueLabel,
                                   const RecordingModalUi &ui)
{
    PanelClock *clock = window.panelClock();
    ASSERT_NE(clock, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!clock->timer()->isActive(), 3000); // its first expiry is over

    clock->setClock(QDateTime(QDate(2031, 2, 3), QTime(14, 5, 9)));
    // Read back at once: the device has the time.
    QTRY_VERIFY_WITH_TIMEOUT(main.logPane()->toPlainText().contains(QStringLiteral("The panel's clock is set: 31/02/03 14:05:")),
                             3000);
    QTRY_VERIFY_WITH_TIMEOUT(!main.devicePort().isOpen(), 3000);
    auto *read = window.findChild<QPushButton *>(QStringLiteral("Button2"));
    ASSERT_NE(read, nullptr);
    QLabel *label = window.findChild<QLabel *>(valueLabel);
    ASSERT_NE(label, nullptr);
    label->clear();
    read->click();
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("31/02/03 14:05:")), 3000);
    // The device's clock ran on from the time it was set.
    const int seconds = label->text().section(u':', 2).toInt();
    EXPECT_GE(seconds, 9);
    EXPECT_LE(seconds, 20);
    EXPECT_FALSE(clock->timer()->isActive());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
}

} // namespace aviary::test
