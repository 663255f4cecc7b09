#pragma once
// Common ground of configurator window tests: the image keys staged beside
// the tests, a fake main window with its own data folder, recorded modal
// windows, and short ways to reach the window's named controls and to feed
// its byte handler.
#include "ConfigGrid.h"
#include "ExchangeProfile.h"
#include "FakeHost.h"
#include "FixedTableModel.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "Layout.h"
#include "RecordingModalUi.h"
#include "TypingLimit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace aviary::test {

// Points the program's data folder (imagekeys.ini) at the one beside the
// tests. Must run before the first use of ImageKeys::installed().
inline bool useKeysBesideTheTests()
{
    static const bool done = [] {
        qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
        return true;
    }();
    return done;
}

template <typename Window>
class WindowTestFixture : public ::testing::Test
{
protected:
    explicit WindowTestFixture(Model model, QSize size = QSize(900, 600)) : model_(model), size_(size) {}

    void SetUp() override
    {
        ASSERT_TRUE(useKeysBesideTheTests());
        ASSERT_EQ(key().size(), ImageKeys::kKeyLength)
            << "imagekeys.ini beside the tests lacks the key of " << modelId(model_).toStdString();
        ASSERT_TRUE(dataDir.isValid());
        host = std::make_unique<FakeHost>(dataDir.path());
    }

    // The window as the Devices menu opens it: created, then started up
    // (default configuration) as the main window does after translating it.
    void open()
    {
        window.reset(new Window);
        window->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        window->resize(size_);
        window->show();
        window->startUp();
    }

    template <typename T>
    T *child(const QString &name)
    {
        T *w = window->template findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit *edit(int n) { return child<QLineEdit>(QStringLiteral("Edit%1").arg(n)); }
    QString text(int n) { return edit(n)->text(); }
    ConfigGrid *grid(const QString &name) { return child<ConfigGrid>(name); }
    QModelIndex cell(const QString &gridName, int row, const QString &field)
    {
        FixedTableModel *model = grid(gridName)->tableModel();
        return model->index(row, model->columnOf(field));
    }

    // Bytes through the window's byte handler, one per call.
    void feed(const QByteArray &bytes)
    {
        for (char b : bytes)
            window->ReceiveByte(uint8_t(b));
    }
    // As if the focus left the box for another control.
    static void leave(QLineEdit *box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    // Write Device's send sequence on a thread of its own, as the program
    // runs it, while this thread keeps handling what arrives meanwhile.
    void runConfigSendStep()
    {
        QThread *thread = QThread::create([this] { window->ConfigSendStep(); });
        thread->start();
        QElapsedTimer clock;
        clock.start();
        while (!thread->isFinished() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        ASSERT_TRUE(thread->wait(1000)) << "the send sequence did not end";
        delete thread;
    }

    QByteArray key() const { return ImageKeys::installed().keyFor(model_); }
    // The frame the device sends for a plain image.
    QByteArray frameOf(const QByteArray &plainImage) const
    {
        return ImageFrame::pack(ExchangeProfile::forModel(model_).frame, key(), plainImage);
    }
    static QByteArray imageOf(const Layout &layout, const ConfigValue &value)
    {
        const Layout::Encoded encoded = layout.encode(value);
        EXPECT_TRUE(encoded.ok());
        return encoded.image;
    }
    // Read -> window -> write keeps an image byte for byte: its frame goes
    // through the byte handler, every edit box shows its field whole, and
    // the image a write would send is the one that arrived. `shown`: what
    // the window shows, when that is more than the image (Osprey's panel row).
    void expectWindowKeepsImage(const Layout &layout, const QByteArray &image,
                                const std::optional<ConfigValue> &shown = std::nullopt)
    {
        feed("\r\nCFGDATASEND");
        feed(frameOf(image));
        ASSERT_TRUE(ui.messages().contains(QStringLiteral("Configuration was received"))) << ui.messages().join('|').toStdString();
        const ConfigValue decoded = layout.decode(image);
        for (const FieldDescriptor &f : layout.fields())
            if (auto *box = window->template findChild<QLineEdit *>(f.control)) {
                EXPECT_EQ(box->text(), std::get<QString>(*decoded.field(f.key))) << f.control.toStdString();
            }
        EXPECT_EQ(window->collectValue(), shown ? *shown : decoded);
        // Passing through a box without editing it changes nothing, even
        // where the value lies beyond what the box lets one type.
        for (QLineEdit *box : window->template findChildren<QLineEdit *>()) {
            if (box->isEnabled() && box->text().size() > typingLimit(box)) {
                box->setFocus();
                leave(box);
            }
        }
        const std::optional<QByteArray> written = window->imageFromControls();
        ASSERT_TRUE(written.has_value()) << ui.messages().join('|').toStdString();
        for (int i = 0; i < image.size(); ++i)
            ASSERT_EQ(uint8_t(written->at(i)), uint8_t(image[i])) << "byte " << i;
    }

    // A file in the fake program's "DefaultConfig" folder.
    void writeDefaultFile(const QString &name, const QByteArray &fileBytes)
    {
        QDir(dataDir.path()).mkpath(QStringLiteral("DefaultConfig"));
        QFile f(dataDir.filePath(QStringLiteral("DefaultConfig/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fileBytes);
    }

    QTemporaryDir dataDir;
    std::unique_ptr<FakeHost> host;
    RecordingModalUi ui;
    std::unique_ptr<Window> window;

private:
    Model model_;
    QSize size_;
};

} // namespace aviary::test
