#pragma once
// A configurator window for shell tests: offers the operations of the
// forwarding table for its model and records what the main window asks.
#include "ConfiguratorInterface.h"
#include "ConfiguratorRegistry.h"
#include "MainWindow.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QStringList>
#include <QWidget>
#include <set>

namespace aviary::test {

class FakeConfigurator : public QWidget, public ConfiguratorInterface
{
public:
    using Op = Operation;

    // The operation set is fixed here, so offers() gives the same answers for the whole life of
    // the object.
    explicit FakeConfigurator(Model model)
        : model_(model)
        , ops_(operationsOf(model))
    {
    }

    // The forwarding table.
    static std::set<Op> operationsOf(Model model)
    {
        switch (model) {
        case Model::Lark:
            return {Op::LoadFromFileBuffer, Op::StoreToFileBuffer, Op::WriteDevice, Op::UpdateFirmware, Op::FirmwareStep};
        case Model::Finch:
        case Model::Osprey:
            // Finch and Osprey are the only models in this table that offer ConfigSendStep.
            return {Op::LoadFromFileBuffer, Op::StoreToFileBuffer, Op::ResponseTimerOnRead, Op::WriteDevice,
                    Op::UpdateFirmware,     Op::FirmwareStep,      Op::ConfigSendStep};
        // Finchv2 offers neither file buffer operation.
        case Model::Finchv2:
            return {Op::ResponseTimerOnRead, Op::WriteDevice, Op::UpdateFirmware, Op::FirmwareStep};
        case Model::Heron3:
            // Heron3 is the only model here that offers PrintReport.
            return {Op::LoadFromFileBuffer, Op::StoreToFileBuffer, Op::ResponseTimerOnRead, Op::WriteDevice,
                    Op::UpdateFirmware,     Op::FirmwareStep,      Op::PrintReport};
        case Model::Plover:
            return {Op::LoadFromFileBuffer, Op::StoreToFileBuffer, Op::ResponseTimerOnRead,
                    Op::WriteDevice,        Op::UpdateFirmware,    Op::FirmwareStep};
        case Model::Puffin:
            // Puffin offers only the two firmware operations.
            return {Op::UpdateFirmware, Op::FirmwareStep};
        }
        // A model with no case gets an empty set, so offers() is false for every operation.
        return {};
    }

    // Registers every model with a factory of this class.
    static void registerAll()
    {
        // Each factory captures its model by value, so every registry entry builds a configurator
        // of its own model; the third field is left empty.
        for (Model m : kAllModels)
            ConfiguratorRegistry::add({m, [m] { return new FakeConfigurator(m); }, {}});
    }
    static void unregisterAll()
    {
        // Removes the entries that registerAll added; the test fixture calls this only after the
        // window is destroyed.
        for (Model m : kAllModels)
            ConfiguratorRegistry::remove(m);
    }

    Model model() const override { return model_; }
    bool offers(Operation op) const override { return ops_.count(op) > 0; }

    // Appends each byte and always accepts it, so tests can compare received with what the main
    // window dispatched.
    bool ReceiveByte(uint8_t byte) override
    {
        received.append(char(byte));
        return true;
    }
    void loadFromFileBuffer() override
    {
        calls << QStringLiteral("Load");
        // Takes a value copy of the buffer at the moment of the call, so later changes to the
        // buffer do not show in loaded.
        loaded = mainWindow()->fileBuffer();
    }
    bool storeToFileBuffer() override
    {
        calls << QStringLiteral("Store");
        // Fills the buffer with byte i = i*3+1, wrapped to a char, so index 2 holds 7; a saved
        // file then differs from a zeroed buffer.
        for (int i = 0; i < mainWindow()->fileBuffer().size(); ++i)
            mainWindow()->fileBuffer()[i] = char(i * 3 + 1);
        return storeResult;
    }
    void startResponseTimer() override { calls << QStringLiteral("Timer"); }
    void writeDevice() override { calls << QStringLiteral("Write"); }
    void updateFirmware() override
    {
        calls << QStringLiteral("Update");
        // Asks the main window for its firmware thread, which lets a test check that no second
        // transfer thread starts.
        mainWindow()->runBootThread();
    }
    bool sendFirmwareBlock() override
    {
        // The counters are atomic because transfer threads call these steps while the test thread
        // polls them.
        ++firmwareSteps;
        return true;
    }
    void ConfigSendStep() override { ++configSteps; }
    void printReport() override { calls << QStringLiteral("Report"); }

    // Tests set this to false to make storeToFileBuffer report a failed store.
    bool storeResult = true;
    QByteArray received;
    QByteArray loaded;
    QStringList calls;
    std::atomic<int> firmwareSteps{0};
    std::atomic<int> configSteps{0};

protected:
    // Closing asks the main window to rebuild its devices menu before the close is accepted.
    void closeEvent(QCloseEvent *event) override
    {
        mainWindow()->resetDevicesMenu();
        event->accept();
    }

private:
    Model model_;
    std::set<Operation> ops_;
};

} // namespace aviary::test
