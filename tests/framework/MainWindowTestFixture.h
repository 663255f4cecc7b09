#pragma once
// Common ground of tests that run a configurator inside the real main
// window (file commands, Devices menu, the simulated device): isolated
// settings, recorded modal windows, the model registered for the test.
#include "ConfigFile.h"
#include "ConfiguratorRegistry.h"
#include "IsolatedSettings.h"
#include "Layout.h"
#include "RecordingModalUi.h"
#include "MainWindow.h"
#include "WindowTestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace aviary::test {

template <typename Window>
class MainWindowTestFixture : public ::testing::Test
{
protected:
    MainWindowTestFixture(Model model, const Layout &layout, void (*registerModel)())
        : model_(model), layout_(layout), registerModel_(registerModel)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(useKeysBesideTheTests());
        ASSERT_TRUE(files.isValid());
        registerModel_();
        main = std::make_unique<MainWindow>();
        main->resize(800, 600);
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        ConfiguratorRegistry::remove(model_);
    }

    // The model's window from the Devices menu; with a port, the line goes there.
    Window *openWindow(const QString &port = QString())
    {
        if (!port.isEmpty())
            main->setPortOverride(port);
        auto *w = dynamic_cast<Window *>(main->openConfigurator(model_));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // windows closed on the way
        return w;
    }

    // Lets the program run until a message box with text has been shown.
    bool waitForMessage(const QString &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ui.messages().contains(text) && clock.elapsed() < ms)
            QTest::qWait(5);
        return ui.messages().contains(text);
    }

    // What the window shows for a configuration file of the model.
    ConfigValue shownFor(const QByteArray &file) const
    {
        const ConfigFile::Decoded decoded = ConfigFile::decode(model_, file);
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return layout_.decode(decoded.image);
    }
    // What the window shows for a plain image whose byte at offset a device
    // stored changed (aviary-devsim --alter-byte).
    ConfigValue shownWithByteAltered(QByteArray plainImage, int offset) const
    {
        plainImage[offset] = char(plainImage[offset] ^ 0x01);
        return layout_.decode(plainImage);
    }
    // A configuration file of the model holding value.
    QString storedFile(const ConfigValue &value, const QString &name = QStringLiteral("stored.ncfg"))
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ConfigFile::encode(model_, layout_.encode(value).image));
        return path;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    IsolatedSettings settings;
    RecordingModalUi ui;
    QTemporaryDir files;
    std::unique_ptr<MainWindow> main;

private:
    Model model_;
    const Layout &layout_;
    void (*registerModel_)();
};

} // namespace aviary::test
